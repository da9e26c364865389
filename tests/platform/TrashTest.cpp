// The freedesktop Trash of the test home: info files, names that are
// taken, links moved as themselves, and the Trash refusing itself.
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

namespace {
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// A test's own path, valid UTF-8, as the exact bytes the placements take.
platform::TrashMove trashByName(const QString& path)
{
    return platform::moveToTrash(QFile::encodeName(path), {});
}
}  // namespace

TEST(Trash, MoveWritesInfoFileFirst)
{
    const QString trash = platform::homeTrashDir();
    EXPECT_EQ(trash, test::home() + QStringLiteral("/.local/share/Trash"));
    const QString item = test::home() + QStringLiteral("/Ünïcode folder/a #1?.txt");
    test::writeFile(item, "x");
    const platform::TrashMove m = trashByName(item);
    ASSERT_TRUE(m.ok) << m.error.toStdString();
    EXPECT_EQ(m.trashPath, trash + QStringLiteral("/files/a #1?.txt"));
    EXPECT_FALSE(QFileInfo::exists(item));
    const QString info = readAll(trash + QStringLiteral("/info/a #1?.txt.trashinfo"));
    const QStringList lines = info.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("[Trash Info]"));
    EXPECT_EQ(lines[1], QStringLiteral("Path=") + QString::fromLatin1(QUrl::toPercentEncoding(item, "/")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("%23")));  // "#" and "?" are escaped
    const QDateTime when = QDateTime::fromString(lines[2].mid(13), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("DeletionDate=")));
    EXPECT_LT(std::abs(when.secsTo(QDateTime::currentDateTime())), 300);
    EXPECT_EQ(platform::trashInfoPath(m.trashPath), trash + QStringLiteral("/info/a #1?.txt.trashinfo"));
    EXPECT_FALSE(platform::trashInfoPath(test::home() + QStringLiteral("/x")));
}

TEST(Trash, TakenNamesGetANumberAndNothingIsReplaced)
{
    const QString trash = platform::homeTrashDir();
    // An item without info file already holds the first name.
    test::writeFile(trash + QStringLiteral("/files/notes"), "old");
    const QString item = test::home() + QStringLiteral("/notes");
    test::writeFile(item, "new");
    const platform::TrashMove m = trashByName(item);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.trashPath, trash + QStringLiteral("/files/notes 2"));
    EXPECT_EQ(readAll(trash + QStringLiteral("/files/notes")), QStringLiteral("old"));
    EXPECT_FALSE(QFileInfo::exists(trash + QStringLiteral("/info/notes.trashinfo")));  // its claim was given back
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/info/notes 2.trashinfo")));
}

TEST(Trash, LinksMoveAsThemselves)
{
    const QString target = test::home() + QStringLiteral("/target");
    test::writeFile(target + QStringLiteral("/keep"), "k");
    const QString link = test::home() + QStringLiteral("/link");
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const platform::TrashMove m = trashByName(link);
    ASSERT_TRUE(m.ok);
    EXPECT_TRUE(QFileInfo(m.trashPath).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/keep")));
}

TEST(Trash, RefusesTheTrashAndMissingItems)
{
    const QString trash = platform::homeTrashDir();
    test::writeFile(trash + QStringLiteral("/files/x"), "x");
    EXPECT_FALSE(trashByName(trash).ok);
    EXPECT_FALSE(trashByName(trash + QStringLiteral("/files/x")).ok);
    const platform::TrashMove missing = trashByName(test::home() + QStringLiteral("/nothing"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.errorCode, ENOENT);
    EXPECT_EQ(missing.error, QStringLiteral("“nothing” couldn't be moved to the Trash: it isn't there any more."));
    EXPECT_FALSE(trashByName(QStringLiteral("relative/path")).ok);
}

// Every placement (move, second name, copy) reaches the item by its exact
// bytes: a name that is not valid UTF-8 never leads to the neighbour whose
// name is its text form, and an item that is not the one recorded is refused.
TEST(Trash, PlacementsReachTheExactNameAndTheRecordedItem)
{
    using Place = platform::TrashMove (*)(const QByteArray&, const platform::ItemIdentity&);
    const struct {
        const char* what;
        Place place;
        bool staysInPlace;
    } ways[] = {
        {"move", platform::moveToTrash, false},
        {"second name", platform::linkIntoTrash, true},
        {"copy", platform::copyIntoHomeTrash, true},
    };
    const auto writeRaw = [](const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    const auto identity = [](const QByteArray& path) {
        struct stat st {};
        ::lstat(path.constData(), &st);
        return platform::ItemIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    };
    const QByteArray dir = QFile::encodeName(test::makeTempDir());
    int n = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        const QByteArray tag = QByteArray::number(++n);
        const QByteArray mine = dir + "/IMG_" + tag + "\xe9.jpg";
        const QByteArray neighbour = dir + "/IMG_" + tag + "\xef\xbf\xbd.jpg";
        writeRaw(mine, "mine " + tag);
        writeRaw(neighbour, "neighbour " + tag);
        const platform::ItemIdentity recorded = identity(mine);

        // Another item under the recorded name is refused.
        const platform::ItemIdentity other = identity(neighbour);
        const platform::TrashMove refused = w.place(mine, other);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.errorCode, ESTALE);

        const platform::TrashMove m = w.place(mine, recorded);
        ASSERT_TRUE(m.ok) << m.error.toStdString();
        EXPECT_EQ(readAll(m.trashPath), QStringLiteral("mine ") + QString::fromLatin1(tag));
        EXPECT_EQ(::access(mine.constData(), F_OK) == 0, w.staysInPlace);
        struct stat st {};
        ASSERT_EQ(::lstat(neighbour.constData(), &st), 0);
        EXPECT_EQ(st.st_size, qsizetype(("neighbour " + tag).size()));
        const QString info = readAll(*platform::trashInfoPath(m.trashPath));
        EXPECT_TRUE(info.contains(QStringLiteral("%E9.jpg"))) << info.toStdString();  // the exact bytes, escaped
        QFile::remove(m.trashPath);
        QFile::remove(*platform::trashInfoPath(m.trashPath));
    }
}

namespace {
platform::ItemIdentity identityOf(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return {};
    return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// A file at exact path bytes (a name that is not UTF-8 stays as it is).
void writeRaw(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}
}  // namespace

// A folder's entries in one pass over the held folder: each entry is checked
// on its own (a link moves as itself, a vanished or swapped entry fails
// alone, a name that leads elsewhere is refused), names the Trash already
// holds get the next number, and records keep a name's exact bytes.
TEST(Trash, EntriesOfAFolderMoveInOnePassEachCheckedAlone)
{
    const QString trash = platform::homeTrashDir();
    const QByteArray folder = QFile::encodeName(test::home() + QStringLiteral("/guarded"));
    test::writeFile(trash + QStringLiteral("/info/taken.txt.trashinfo"), "[Trash Info]\n");
    test::writeFile(trash + QStringLiteral("/info/taken 2.txt.trashinfo"), "[Trash Info]\n");
    test::writeFile(test::home() + QStringLiteral("/target.txt"), "target");
    struct Case {
        QByteArray name;
        const char* make;  // "file", "link", "gone", "swap", or nothing for a name never made
        bool moved;
        int error;
        const char* inTrash;
    };
    const Case cases[] = {
        {"a.txt", "file", true, 0, "a.txt"},
        {"taken.txt", "file", true, 0, "taken 3.txt"},
        {"link", "link", true, 0, "link"},
        {"\xFF.bin", "file", true, 0, "\xEF\xBF\xBD.bin"},
        {"gone.txt", "gone", false, ENOENT, nullptr},
        {"swapped.txt", "swap", false, ESTALE, nullptr},
        {"../target.txt", nullptr, false, EINVAL, nullptr},
        {"b.txt", "file", true, 0, "b.txt"},
        {"linked.txt", "hardlink", true, 0, "linked.txt"},
    };
    std::vector<platform::FolderEntry> entries;
    for (const Case& c : cases) {
        const QByteArray path = folder + '/' + c.name;
        QDir().mkpath(QFile::decodeName(folder));
        if (c.make && std::string_view(c.make) == "link")
            ASSERT_EQ(::symlink("../target.txt", path.constData()), 0);
        else if (c.make)
            writeRaw(path, c.name);
        if (c.make && std::string_view(c.make) == "hardlink")
            ASSERT_EQ(::link(path.constData(), QFile::encodeName(test::home() + QStringLiteral("/outside")).constData()), 0);
        entries.push_back({c.name, identityOf(path)});
        if (c.make && std::string_view(c.make) == "gone")
            ::unlink(path.constData());
        if (c.make && std::string_view(c.make) == "swap") {
            // The listed file stays alive under a second name, so the new one
            // can't be given its inode number.
            ASSERT_EQ(::link(path.constData(), QFile::encodeName(test::home() + QStringLiteral("/kept")).constData()), 0);
            writeRaw(path + ".new", "another");
            ASSERT_EQ(::rename((path + ".new").constData(), path.constData()), 0);
        }
    }
    const std::vector<platform::TrashMove> moved = platform::moveEntriesToTrash(folder, entries);
    ASSERT_EQ(moved.size(), std::size(cases));
    for (size_t i = 0; i < moved.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(moved[i].ok, c.moved) << moved[i].error.toStdString();
        EXPECT_EQ(moved[i].errorCode, c.error);
        if (!c.moved) {
            EXPECT_FALSE(moved[i].error.isEmpty());
            continue;
        }
        // Only the file with a name outside keeps its bytes on the disk.
        EXPECT_EQ(moved[i].keptLength, c.name == "linked.txt" ? c.name.size() : 0);
        const QString inTrash = QString::fromUtf8(c.inTrash);
        EXPECT_EQ(moved[i].trashPath, trash + QStringLiteral("/files/") + inTrash);
        struct stat st {};
        EXPECT_NE(::lstat((folder + '/' + c.name).constData(), &st), 0);
        const QString info = readAll(trash + QStringLiteral("/info/") + inTrash + QStringLiteral(".trashinfo"));
        EXPECT_TRUE(info.contains(QStringLiteral("\nPath=")
                                  + QString::fromLatin1((folder + '/' + c.name).toPercentEncoding("/")) + '\n'));
    }
    // The link moved as itself; its target and the swapped file stayed.
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/link")).isSymLink());
    EXPECT_EQ(readAll(test::home() + QStringLiteral("/target.txt")), QStringLiteral("target"));
    EXPECT_EQ(readAll(QFile::decodeName(folder) + QStringLiteral("/swapped.txt")), QStringLiteral("another"));

    // A folder reached through a link on its way moves nothing.
    const QString real = test::home() + QStringLiteral("/real");
    test::writeFile(real + QStringLiteral("/c.txt"), "c");
    ASSERT_TRUE(QFile::link(real, test::home() + QStringLiteral("/via")));
    const QByteArray c = QFile::encodeName(real + QStringLiteral("/c.txt"));
    const auto refused = platform::moveEntriesToTrash(QFile::encodeName(test::home() + QStringLiteral("/via")),
                                                      {{"c.txt", identityOf(c)}});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_FALSE(refused[0].ok);
    EXPECT_EQ(readAll(real + QStringLiteral("/c.txt")), QStringLiteral("c"));
}
