/*
 * Lays out Trash folders on disk and checks what TrashInfo makes of them: which folders count,
 * what a scan lists and in what order, and which original place and date come out of an info
 * record. The usual path is that FakeTrash makes files/ and info/, a test adds payloads with or
 * without records, and the items returned by TrashInfo::scan are compared. The home Trash is found
 * through XDG_DATA_HOME, so tests that loop over cases at that one place clear it before each
 * case. Mount points and put-back lookups are handed in through TrashInfo::Sources. The final test
 * calls originalPlace directly on made-up paths and needs nothing on disk.
 */
#include "model/trash/TrashInfo.h"
#include "platform/FreedesktopTrash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

namespace {

// The variable is read anew on each call and must be set by then: unset, the result would be
// "/Trash" at the root of the file system, and several tests delete this path recursively.
QString homeTrashPath()
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Trash";
}

// In text form because a volume's Trash folders carry the id in their names: user 1000 gives
// ".Trash/1000" and ".Trash-1000".
QString uid()
{
    return QString::number(platform::currentUserId());
}

// The path goes in exactly as given, with no percent-encoding, so callers write their own escapes,
// broken ones included. The text ends in a newline, which lets a case append further lines such as
// a second Path.
QByteArray info(const QByteArray& path, const QByteArray& date)
{
    return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + date + "\n";
}

// A freedesktop Trash folder on disk with files/ and info/.
struct FakeTrash {
    // The Trash folder itself, without "/files"; the tests compare it with TrashFolder::base.
    QString base;
    // mkpath also makes missing parents and accepts folders that already exist, so this works on a
    // fresh path as well as on a temporary folder made beforehand.
    explicit FakeTrash(QString b) : base(std::move(b))
    {
        QDir().mkpath(base + "/files");
        QDir().mkpath(base + "/info");
        // As the freedesktop rules make it: closed to other accounts.
        ::chmod(QFile::encodeName(base).constData(), 0700);
    }
    QString file(const QString& name) const { return base + "/files/" + name; }
    // A null infoText means no record at all, while an empty but non-null one would write an empty
    // record. The record's name is the item's full name plus the suffix: "old.txt" gets
    // "old.txt.trashinfo".
    void add(const QString& name, qint64 size, const QByteArray& infoText = {}) const
    {
        test::writeFileOfSize(file(name), size);
        if (!infoText.isNull())
            test::writeFile(base + "/info/" + name + ".trashinfo", infoText);
    }
    // The record belongs to the folder as a whole, not to the files in it. The folder comes into
    // being only through the files written into it, so a count of 0 would leave a record without
    // an item.
    void addFolder(const QString& name, int files, qint64 each, const QByteArray& infoText) const
    {
        for (int i = 0; i < files; ++i)
            test::writeFileOfSize(file(name) + QString("/f%1").arg(i), each);
        test::writeFile(base + "/info/" + name + ".trashinfo", infoText);
    }
};

// QFile sets times only on an open file, and ReadWrite opens it without cutting off its content. A
// failed ASSERT here returns from this helper alone; the calling test goes on.
void setMtime(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Keeps the list's order, so comparing the result checks the sorting as well as the membership.
QStringList names(const QList<TrashItem>& items)
{
    QStringList out;
    for (const TrashItem& i : items)
        out.append(i.node->name());
    return out;
}

// The list is captured by value, so the returned Sources does not depend on the argument's
// lifetime. Its other members keep their defaults.
TrashInfo::Sources mounts(QStringList list)
{
    TrashInfo::Sources s;
    s.mountPoints = [list] { return list; };
    return s;
}

}  // namespace

TEST(TrashInfo, HomeTrashItemsNewestFirstWithTheirRecords)
{
    FakeTrash t(homeTrashPath());
    const QByteArray home = test::home().toUtf8();
    t.add("old.txt", 10000, info(home + "/Documents/old.txt", "2026-01-01T09:00:00"));
    // The name in the Trash ("Photos") differs from the recorded one ("My Photos", with its space
    // escaped as %20): the listing shows the first, the original place uses the second.
    t.addFolder("Photos", 3, 20000, info(home + "/Pictures/My%20Photos", "2026-03-01T09:00:00"));
    t.add("new.bin", 5000, info(home + "/%C3%9Cber/new.bin", "2026-05-01T09:00:00.123"));
    t.add("no-record", 1000);  // trashed by something that wrote no info file
    // Without a record the modification time serves as the date, so 1 February sorts this item
    // between Photos (March) and old.txt (January).
    setMtime(t.file("no-record"), QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    // Must not turn up in the list: five things lie in files/, but four items are expected.
    t.add(".DS_Store", 10);

    const auto items = TrashInfo::scan();
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(names(*items), (QStringList{"new.bin", "Photos", "no-record", "old.txt"}));

    const TrashItem& photos = (*items)[1];
    EXPECT_EQ(photos.path(), t.file("Photos"));
    EXPECT_EQ(photos.id(), photos.path());
    EXPECT_TRUE(photos.node->isDirectory());
    EXPECT_EQ(photos.node->fileCount, 3);
    // A lower bound only: 3 files of 20000 bytes make 60000, and the measured size may be larger.
    EXPECT_GE(photos.node->size, 60000);
    ASSERT_NE(photos.owner, nullptr);
    // The item's node hangs below a node for the files/ folder, which is its owner; the item also
    // carries the tree that owns the node.
    EXPECT_EQ(photos.node->parent, photos.owner);
    EXPECT_EQ(photos.owner->path(), t.base + "/files");
    EXPECT_TRUE(photos.tree && photos.tree->owns(photos.node));
    EXPECT_EQ(photos.added, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    EXPECT_EQ(photos.originalPath, test::home() + "/Pictures/My Photos");

    // %C3%9C are the two UTF-8 bytes of "Ü", so the escapes have to be decoded to bytes before the
    // text is read as UTF-8.
    EXPECT_EQ((*items)[0].originalPath, test::home() + QString::fromUtf8("/Über/new.bin"));
    // The fraction in "09:00:00.123" is kept as 123 milliseconds.
    EXPECT_EQ((*items)[0].added, QDateTime(QDate(2026, 5, 1), QTime(9, 0, 0, 123)));
    EXPECT_FALSE((*items)[2].originalPath.has_value());
    EXPECT_EQ((*items)[2].added, QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
}

TEST(TrashInfo, EmptyOrNeverMadeHomeTrashIsAnEmptyList)
{
    // Has to run before the FakeTrash below creates the folder. The result holds a value that is
    // an empty list, unlike the missing value that stands for an unreadable Trash.
    const auto none = TrashInfo::scan();
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());

    FakeTrash t(homeTrashPath());
    t.add(".DS_Store", 10);
    const auto onlyDsStore = TrashInfo::scan();
    ASSERT_TRUE(onlyDsStore.has_value());
    EXPECT_TRUE(onlyDsStore->isEmpty());
}

// A home Trash that is a link is not followed: deleting "Trash items" for
// good must never reach the folder it points at. The Trash then counts as
// unreadable, and what lies behind the link is untouched.
TEST(TrashInfo, HomeTrashThatCannotBeReadIsAbsent)
{
    struct Case {
        const char* what;
        // Receives a folder that is itself laid out like a Trash, so a link to it would give a
        // believable listing if it were followed. The two cases that put a file in the way ignore
        // it.
        std::function<void(const QString& elsewhere)> make;
    } cases[] = {
        {"Trash is a link", [](const QString& elsewhere) { QFile::link(elsewhere, homeTrashPath()); }},
        {"files is a link",
         [](const QString& elsewhere) {
             // info/ is made as a real folder, which leaves files/ as the only link in this case.
             QDir().mkpath(homeTrashPath() + "/info");
             QFile::link(elsewhere + "/files", homeTrashPath() + "/files");
         }},
        {"Trash is a file", [](const QString&) { test::writeFile(homeTrashPath(), "x"); }},
        {"files is a file", [](const QString&) { test::writeFile(homeTrashPath() + "/files", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path. QFile::remove comes first because it takes away a link or a
        // file itself; removeRecursively on a link left by the previous case could otherwise empty
        // the folder behind it.
        QFile::remove(homeTrashPath());
        QDir(homeTrashPath()).removeRecursively();
        const QString elsewhere = test::makeTempDir("documents");
        FakeTrash real(elsewhere);
        real.add("precious.doc", 4000, info("/x/precious.doc", "2026-01-01T00:00:00"));
        c.make(elsewhere);

        EXPECT_FALSE(TrashInfo::scan().has_value());
        EXPECT_TRUE(QFileInfo::exists(real.file("precious.doc")));
    }
}

TEST(TrashInfo, VolumeTrashFolders)
{
    const QString vol = test::makeTempDir("usb");
    // "$topdir/.Trash/$uid" under a sticky ".Trash", then "$topdir/.Trash-$uid".
    QDir().mkpath(vol + "/.Trash");
    // The sticky bit is what sets this folder apart from the refused one under noSticky, so the
    // test stops if it can't be set. chmod is used because its mode is not narrowed by the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(vol + "/.Trash").constData(), 01777), 0);
    FakeTrash shared(vol + "/.Trash/" + uid());
    FakeTrash own(vol + "/.Trash-" + uid());
    // A relative record counts from the top of the volume: "Work/s.txt" becomes vol +
    // "/Work/s.txt". The absolute one further down is accepted because it lies inside the same
    // volume.
    shared.add("s.txt", 3000, info("Work/s.txt", "2026-04-01T00:00:00"));
    own.add("a.txt", 2000, info("Projects/a.txt", "2026-06-01T00:00:00"));
    own.add("abs.txt", 1000, info(vol.toUtf8() + "/Deep/abs.txt", "2026-02-01T00:00:00"));

    // Places that must contribute nothing.
    const QString noSticky = test::makeTempDir("nosticky");
    // Its ".Trash" parent is made by mkpath and never gets the sticky bit. The July date would put
    // the planted item at the head of the list if it were counted.
    FakeTrash plain(noSticky + "/.Trash/" + uid());
    plain.add("planted.txt", 100, info("planted.txt", "2026-07-01T00:00:00"));
    const QString linked = test::makeTempDir("linked");
    const QString target = test::makeTempDir("target");
    FakeTrash behindLink(target);
    behindLink.add("victim.txt", 100, info("victim.txt", "2026-07-01T00:00:00"));
    // The link has the right name and leads to a well-formed Trash, so being a link is the sole
    // ground for leaving it out.
    ASSERT_TRUE(QFile::link(target, linked + "/.Trash-" + uid()));
    const QString fileNotFolder = test::makeTempDir("filetrash");
    QDir().mkpath(fileNotFolder + "/.Trash");
    ::chmod(QFile::encodeName(fileNotFolder + "/.Trash").constData(), 01777);
    test::writeFile(fileNotFolder + "/.Trash/" + uid(), "not a folder");
    // A second way to reach vol. Together with vol + "/" in the list below, it checks that one
    // volume is not listed twice under different spellings.
    const QString alias = test::makeTempDir("alias") + "/usb-link";
    ASSERT_TRUE(QFile::link(vol, alias));

    const auto sources = mounts({vol, noSticky, linked, fileNotFolder, vol + "/", alias, "/nonexistent/mount",
                                 "relative/mount"});
    const QList<TrashFolder> folders = TrashInfo::folders(sources);
    // Home plus the two folders of vol. The home Trash comes first with an empty volume, although
    // this test puts nothing there.
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders[0].base, homeTrashPath());
    EXPECT_EQ(folders[0].volume, "");
    EXPECT_EQ(folders[1].base, shared.base);
    EXPECT_EQ(folders[1].url.toLocalFile(), shared.base + "/files");
    EXPECT_EQ(folders[1].volume, vol);
    EXPECT_EQ(folders[2].base, own.base);

    const auto items = TrashInfo::scan(sources);
    ASSERT_TRUE(items.has_value());
    // Dates decide across folders: June and February come from ".Trash-<uid>", and April, from the
    // shared folder, lands between them.
    EXPECT_EQ(names(*items), (QStringList{"a.txt", "s.txt", "abs.txt"}));
    EXPECT_EQ((*items)[0].originalPath, vol + "/Projects/a.txt");
    EXPECT_EQ((*items)[1].originalPath, vol + "/Work/s.txt");
    EXPECT_EQ((*items)[2].originalPath, vol + "/Deep/abs.txt");
    EXPECT_EQ((*items)[0].path(), own.file("a.txt"));
}

// Records written by other programs, or planted by someone else on a
// shared drive, never name a place to put an item back outside its volume
// (or outside home), and never stop the listing.
TEST(TrashInfo, HostileTrashInfoFiles)
{
    const QByteArray home = test::home().toUtf8();
    // Differs from the recorded date, so the item's date shows which of the two was used.
    const QDateTime mtime(QDate(2025, 12, 24), QTime(18, 0));
    const QDateTime recorded(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QByteArray date = "2026-01-02T03:04:05";
    // Path and date are judged separately: a refused path still leaves the date, and a bad date
    // still leaves the path. Both are lost when the group header is missing or wrong, or when the
    // record is too large, even though that one starts with well-formed lines.
    struct Case {
        const char* what;
        QByteArray infoText;
        // The place is checked after decoding, so "a%2F..%2F" fails like a plain "..". Being
        // inside home goes by whole path parts: home + "2/x" begins with the same characters but
        // is refused.
        std::optional<QString> originalPath;
        bool dated;  // the DeletionDate was taken
    } cases[] = {
        {"plain", info(home + "/a/item", date), test::home() + "/a/item", true},
        {"relative in the home Trash", info("a/item", date), std::nullopt, true},
        {"dot-dot", info(home + "/a/../../../etc/passwd", date), std::nullopt, true},
        {"encoded dot-dot", info(home + "/a%2F..%2F..%2F..%2Fetc", date), std::nullopt, true},
        {"single dot", info(home + "/./a", date), std::nullopt, true},
        {"outside home", info("/etc/cron.d/job", date), std::nullopt, true},
        {"home itself", info(home, date), std::nullopt, true},
        {"home's neighbour", info(home + "2/x", date), std::nullopt, true},
        {"bad escape", info(home + "/a%zzb", date), std::nullopt, true},
        {"cut escape", info(home + "/a%4", date), std::nullopt, true},
        {"NUL byte", info(home + "/a%00b", date), std::nullopt, true},
        {"empty path", info("", date), std::nullopt, true},
        {"double slashes tidied", info(home + "//a///item", date), test::home() + "/a/item", true},
        {"garbage date", info(home + "/a/item", "yesterday"), test::home() + "/a/item", false},
        {"date only", info(home + "/a/item", "2026-01-02"), test::home() + "/a/item", false},
        {"no group header", "Path=" + home + "/a/item\nDeletionDate=" + date + "\n", std::nullopt, false},
        {"other group", "[Desktop Entry]\nPath=" + home + "/a/item\nDeletionDate=" + date + "\n", std::nullopt,
         false},
        {"first Path counts", info(home + "/../etc", date) + "Path=" + home + "/a/item\n", std::nullopt, true},
        {"binary junk", QByteArray(3000, '\xff') + QByteArray(50, '\0'), std::nullopt, false},
        {"windows line ends", "[Trash Info]\r\nPath=" + home + "/a/item\r\nDeletionDate=" + date + "\r\n",
         test::home() + "/a/item", true},
        {"too large", info(home + "/a/item", date) + QByteArray(100 * 1024, '#'), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(homeTrashPath()).removeRecursively();
        FakeTrash t(homeTrashPath());
        t.add("item", 100, c.infoText);
        // Comes after add, since writing the file sets its modification time.
        setMtime(t.file("item"), mtime);
        const auto items = TrashInfo::scan();
        ASSERT_TRUE(items.has_value());
        // Whatever the record holds, the item itself stays listed.
        ASSERT_EQ(items->size(), 1);
        EXPECT_EQ(items->first().originalPath, c.originalPath);
        EXPECT_EQ(items->first().added, c.dated ? recorded : mtime);
    }
}

// The info file's place holds something other than a file: not read (a
// pipe must not block the listing, a link is not followed), the item is
// listed all the same.
TEST(TrashInfo, InfoFilesThatAreNotFiles)
{
    const QString elsewhere = test::makeTempDir("elsewhere");
    // A well-formed record with a place inside home, so a link that was followed would show up as
    // an original path.
    test::writeFile(elsewhere + "/real.trashinfo", info(test::home().toUtf8() + "/a", "2026-01-02T03:04:05"));
    struct Case {
        const char* what;
        std::function<void(const QString& infoFile)> make;
    } cases[] = {
        {"link", [&](const QString& f) { QFile::link(elsewhere + "/real.trashinfo", f); }},
        {"pipe", [](const QString& f) { ::mkfifo(QFile::encodeName(f).constData(), 0600); }},
        {"folder", [](const QString& f) { QDir().mkpath(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(homeTrashPath()).removeRecursively();
        FakeTrash t(homeTrashPath());
        // No info text, which keeps the record's place free for what the case puts there.
        t.add("item", 100);
        c.make(t.base + "/info/item.trashinfo");
        const auto items = TrashInfo::scan();
        ASSERT_TRUE(items.has_value());
        ASSERT_EQ(items->size(), 1);
        EXPECT_FALSE(items->first().originalPath.has_value());
    }
    // A linked info folder is not read either.
    QDir(homeTrashPath()).removeRecursively();
    FakeTrash t(homeTrashPath());
    t.add("item", 100);
    // The link needs the name to be free, so the real info/ has to go first.
    QDir(t.base + "/info").removeRecursively();
    test::writeFile(elsewhere + "/info/item.trashinfo", info(test::home().toUtf8() + "/a", "2026-01-02T03:04:05"));
    ASSERT_TRUE(QFile::link(elsewhere + "/info", t.base + "/info"));
    const auto items = TrashInfo::scan();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1);
    EXPECT_FALSE(items->first().originalPath.has_value());
}

TEST(TrashInfo, InjectedPutBackRecordsAndStableOrder)
{
    FakeTrash t(homeTrashPath());
    const QByteArray date = "2026-01-02T03:04:05";
    // Added in the order small, big, mid, so the expected order by size can't come from the order
    // of adding. The recorded "/ignored" must not appear as a place.
    t.add("small", 4096, info("/ignored", date));
    t.add("big", 64 * 1024, info("/ignored", date));
    t.add("mid", 16 * 1024, info("/ignored", date));

    TrashInfo::Sources sources;
    QList<TrashFolder> asked;
    // Keyed by the item's name in files/. It is called once for the one folder scanned, and its
    // places go through the same rule as recorded ones, so "/etc/mid" is dropped.
    sources.putBackRecords = [&](const TrashFolder& f) {
        asked.append(f);
        return QHash<QString, QString>{{"big", test::home() + "/Movies/big"}, {"mid", "/etc/mid"}};
    };
    const auto items = TrashInfo::scan(sources);
    ASSERT_TRUE(items.has_value());
    // Same date: the scan's largest-first order stays.
    EXPECT_EQ(names(*items), (QStringList{"big", "mid", "small"}));
    EXPECT_EQ((*items)[0].originalPath, test::home() + "/Movies/big");
    EXPECT_FALSE((*items)[1].originalPath.has_value());  // outside home
    EXPECT_FALSE((*items)[2].originalPath.has_value());  // no record from the lookup
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].base, homeTrashPath());
}

// A record through a link to a folder whose name is not UTF-8: put back is
// handed the real folder by its own bytes, never the look-alike its text
// reads as (which exists beside it here).
TEST(TrashInfo, APlaceThroughALinkKeepsTheRealFoldersBytes)
{
    FakeTrash t(homeTrashPath());
    const QByteArray home = QFile::encodeName(test::home());
    // A lone E9 byte is not valid UTF-8 and decodes to the replacement character, whose own UTF-8
    // form is EF BF BD. As text both folders therefore read the same, and only their bytes tell
    // them apart.
    const QByteArray real = home + "/dir\xe9";
    const QByteArray lookAlike = home + "/dir\xef\xbf\xbd";
    // Plain system calls with raw bytes, because a path passed through QString would end up at the
    // look-alike.
    ASSERT_EQ(::mkdir(real.constData(), 0700), 0);
    ASSERT_EQ(::mkdir(lookAlike.constData(), 0700), 0);
    ASSERT_EQ(::symlink(real.constData(), (home + "/via").constData()), 0);
    t.add("through.txt", 10, info(home + "/via/through.txt", "2026-01-01T09:00:00"));
    // "gone" does not exist: the part that does is resolved through the link, and the rest is
    // appended to it unchanged.
    t.add("missing.txt", 10, info(home + "/via/gone/missing.txt", "2026-01-02T09:00:00"));
    t.add("plain.txt", 10, info(home + "/dir%E9/plain.txt", "2026-01-03T09:00:00"));

    const auto items = TrashInfo::scan();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(names(*items), (QStringList{"plain.txt", "missing.txt", "through.txt"}));
    const struct {
        const char* what;
        // Refers into the scan's result, which has to outlive the table. The rows follow the
        // newest-first order asserted above.
        const TrashItem& item;
        QByteArray bytes;
    } cases[] = {
        {"the record's own bytes", (*items)[0], real + "/plain.txt"},
        {"the missing rest after the real folder", (*items)[1], real + "/gone/missing.txt"},
        {"through the link", (*items)[2], real + "/through.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.item.originalPath.has_value());
        EXPECT_EQ(c.item.originalPathBytes, std::optional<QByteArray>(c.bytes));
    }
}

TEST(TrashInfo, OriginalPlaceRules)
{
    // The members are the files/ URL, the volume (empty for the home Trash) and the base. The
    // paths need not exist here.
    const TrashFolder homeTrashFolder{QUrl::fromLocalFile("/h/.local/share/Trash/files"), "", "/h/.local/share/Trash"};
    const TrashFolder usb{QUrl::fromLocalFile("/media/usb/.Trash-1000/files"), "/media/usb", "/media/usb/.Trash-1000"};
    // With "/" as the volume a relative record must join without a doubled slash: "data/tool/x"
    // gives "/data/tool/x".
    const TrashFolder rootVolume{QUrl::fromLocalFile("/.Trash-1000/files"), "/", "/.Trash-1000"};
    struct Case {
        const TrashFolder* folder;
        const char* record;
        const char* expected;  // nullptr: no original place
    } cases[] = {
        {&homeTrashFolder, "/h/Documents/a.txt", "/h/Documents/a.txt"},
        {&homeTrashFolder, "Documents/a.txt", nullptr},
        {&homeTrashFolder, "/h", nullptr},
        {&homeTrashFolder, "/hx/a", nullptr},
        {&homeTrashFolder, "/h/a/../b", nullptr},
        {&usb, "Projects/a.txt", "/media/usb/Projects/a.txt"},
        {&usb, "/media/usb/Projects/a.txt", "/media/usb/Projects/a.txt"},
        {&usb, "/home/x/a.txt", nullptr},
        {&usb, "../sda/a.txt", nullptr},
        {&usb, "/", nullptr},
        {&rootVolume, "data/tool/x", "/data/tool/x"},
        {&rootVolume, "/data/x", "/data/x"},
        // The refusals of protected places apply to putting back as well.
        {&rootVolume, "opt/tool/x", nullptr},
        {&rootVolume, "/srv/x", nullptr},
    };
    for (const Case& c : cases) {
        // "/h" is passed as the home folder, which makes "/hx/a" a neighbour and "/h" itself no
        // valid place.
        const auto got = TrashInfo::originalPlace(QString::fromUtf8(c.record), *c.folder, "/h");
        if (c.expected)
            EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.record;
        else
            EXPECT_FALSE(got.has_value()) << c.record << " → " << got.value_or("").toStdString();
    }
}
