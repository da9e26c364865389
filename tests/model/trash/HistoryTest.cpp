#include "model/trash/History.h"
#include "support/SideBySide.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using Kind = HistoryEntry::Kind;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

HistoryEntry entry(const QString& name, Kind kind = Kind::Trashed)
{
    HistoryEntry e = HistoryEntry::make(name, QStringLiteral("/home/a/") + name, 1234, kind);
    return e;
}

QString dataFolder()
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Korvane");
}

// One well-formed entry as the file holds it; cases below change one key.
QJsonObject goodObject()
{
    QJsonObject o;
    o.insert("id", "0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B");
    o.insert("date", "2026-03-01T10:20:30Z");
    o.insert("name", "Caches");
    o.insert("path", "/home/a/.cache/x");
    o.insert("size", 4096);
    o.insert("kind", "trashed");
    o.insert("restored", false);
    o.insert("admin", false);
    return o;
}

QByteArray fileOf(const QJsonObject& o)
{
    return QJsonDocument(QJsonArray{o}).toJson(QJsonDocument::Compact);
}

}  // namespace

TEST(History, FileFormat)
{
    HistoryEntry e = entry(QStringLiteral("a.txt"));
    e.trashPath = QStringLiteral("/home/a/.local/share/Trash/files/a.txt");
    e.size = (int64_t(1) << 62) + 1;  // past the exact range of a double
    HistoryEntry plain = entry(QStringLiteral("b"), Kind::Cleaned);

    const QByteArray bytes = History::encode({e, plain});
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(": "));

    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject first = array[0].toObject();
    const QString id = first.value("id").toString();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(QUuid::fromString(id), e.id);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(first.value("date").toString())
                    .hasMatch())
        << first.value("date").toString().toStdString();
    EXPECT_EQ(first.value("kind").toString(), "trashed");
    EXPECT_EQ(first.value("trashPath").toString(), *e.trashPath);
    EXPECT_TRUE(bytes.contains("\"size\":4611686018427387905"));
    // Absent optionals are left out, never written as null.
    const QJsonObject second = array[1].toObject();
    EXPECT_FALSE(second.contains("trashPath"));
    EXPECT_FALSE(second.contains("replacement"));
    EXPECT_EQ(second.value("kind").toString(), "cleaned");
}

// The file is written by hand for speed: it must be, byte for byte, what
// Qt's own compact writer makes of the entries' objects, for every field and
// for names with every kind of character a JSON string escapes or carries.
TEST(History, TheFileIsWhatQtsJsonWriterWouldWrite)
{
    const QString names[] = {
        QStringLiteral("plain.txt"),
        QStringLiteral("quote \" and back\\slash / slash"),
        QStringLiteral("line\nfeed\ttab\rreturn\bback\fform"),
        QString::fromUtf8("\x01\x02\x1f\x7f control"),
        QString::fromUtf8("Ünïcode “curly” \xf0\x9f\x98\x80 \xe2\x80\xa8 sep"),
        QString(QChar(0xD800)) + QStringLiteral(" lone surrogate"),
        QStringLiteral("low first ") + QChar(0xDC00) + QChar(0xD83D) + QStringLiteral(" then high at the end") + QChar(0xD83D),
        QString(),
    };
    QList<HistoryEntry> list;
    int k = 0;
    for (const QString& name : names) {
        HistoryEntry e = entry(QStringLiteral("x"), Kind(k++ % 8));
        e.name = name;
        e.path = QStringLiteral("/home/a/") + name;
        e.size = k % 2 ? (int64_t(1) << 62) + 1 : -5;
        if (k % 2)
            e.trashPath = QStringLiteral("/t/files/") + name;
        if (k % 3 == 0) {
            e.replacement = QStringLiteral("/home/a/") + name + QStringLiteral(".small");
            e.replacementBytes = QByteArrayLiteral("/home/a/v\xe9 %2F.mp4");
            e.replacementMark = FileMark{0xFD01, (uint64_t(1) << 63) + 5, 123456, 1'700'000'000, 999'999'999};
        }
        e.restored = k % 2 == 0;
        e.admin = k % 4 == 0;
        list.append(e);
    }
    HistoryEntry odd = entry(QStringLiteral("odd date"));
    odd.date = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::LocalTime);  // written in UTC all the same
    list.append(odd);
    HistoryEntry none = entry(QStringLiteral("no date"));
    none.date = QDateTime();
    list.append(none);

    QJsonArray array;
    for (const HistoryEntry& e : list)
        array.append(History::entryJson(e));
    EXPECT_EQ(History::encode(list).toStdString(), QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(History::encode({}), QByteArray("[]"));
}

TEST(History, RoundTripOfEveryKind)
{
    const Kind kinds[] = {Kind::Trashed, Kind::Cleaned,  Kind::Merged, Kind::Moved,
                          Kind::Offloaded, Kind::Emptied, Kind::Shrunk, Kind::Compressed};
    QList<HistoryEntry> list;
    for (Kind k : kinds) {
        HistoryEntry e = entry(rawValue(k), k);
        e.name = QStringLiteral("Ünïcode “%1” \"quoted\" \\ /").arg(rawValue(k));
        if (k == Kind::Shrunk) {
            e.trashPath = QStringLiteral("/t/files/v.mov");
            e.replacementBytes = QByteArrayLiteral("/home/a/v\xe9 %2F.mp4");
            e.replacement = QFile::decodeName(*e.replacementBytes);
            e.replacementMark = FileMark{0xFD01, (uint64_t(1) << 63) + 5, 123456, 1'700'000'000, 999'999'999};
        }
        if (k == Kind::Trashed) {
            e.admin = true;
            e.restored = true;
        }
        list.append(e);
    }
    History::save(list);
    ASSERT_TRUE(QFileInfo::exists(dataFolder() + "/history.json"));
    const QList<HistoryEntry> back = History::load();
    EXPECT_EQ(back, list);
    EXPECT_EQ(qHash(back.first()), qHash(list.first()));
}

// A smaller copy's recorded bytes count only while they read as its text:
// a record can't send put back to bytes its text doesn't name.
TEST(History, ReplacementBytesCountOnlyWhereTheyReadAsTheText)
{
    const struct {
        const char* what;
        const char* text;  // "replacement", UTF-8
        const char* bytes;  // "replacementBytes", percent-encoded
        std::optional<QByteArray> kept;
    } cases[] = {
        {"a name that is not UTF-8", "/home/a/IMG_\xef\xbf\xbd.mp4", "/home/a/IMG_%E9.mp4", QByteArray("/home/a/IMG_\xe9.mp4")},
        {"bytes naming another file", "/home/a/IMG_\xef\xbf\xbd.mp4", "/home/a/other.mp4", std::nullopt},
        {"bytes without a text", nullptr, "/home/a/IMG_%E9.mp4", std::nullopt},
    };
    for (const auto& c : cases) {
        QJsonObject o = goodObject();
        o.insert("kind", "shrunk");
        if (c.text)
            o.insert("replacement", QString::fromUtf8(c.text));
        o.insert("replacementBytes", QString::fromLatin1(c.bytes));
        const auto decoded = History::decode(fileOf(o));
        ASSERT_TRUE(decoded.has_value()) << c.what;
        ASSERT_EQ(decoded->size(), 1) << c.what;
        EXPECT_EQ(decoded->first().replacementBytes, c.kept) << c.what;
    }
}

TEST(History, FileKeepsTheNewest2000)
{
    QList<HistoryEntry> list;
    for (int i = 0; i < 2001; ++i)
        list.append(entry(QString::number(i)));
    const QList<HistoryEntry> before = list;
    History::save(list);
    EXPECT_EQ(list, before);  // memory keeps every entry
    const QList<HistoryEntry> back = History::load();
    ASSERT_EQ(back.size(), 2000);
    EXPECT_EQ(back.first().name, "1");
    EXPECT_EQ(back.last().name, "2000");
    EXPECT_EQ(back, before.mid(1));
}

TEST(History, DecodeRules)
{
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> change;
        bool loads;
    } cases[] = {
        {"well formed", [](QJsonObject&) {}, true},
        {"trashPath null", [](QJsonObject& o) { o.insert("trashPath", QJsonValue::Null); }, true},
        {"replacement null", [](QJsonObject& o) { o.insert("replacement", QJsonValue::Null); }, true},
        {"unknown key ignored", [](QJsonObject& o) { o.insert("future", 1); }, true},
        {"replacementMark null", [](QJsonObject& o) { o.insert("replacementMark", QJsonValue::Null); }, true},
        {"replacementMark whole",
         [](QJsonObject& o) {
             o.insert("replacementMark", QJsonObject{{"device", "64769"}, {"inode", "18446744073709551615"},
                                                     {"size", 10}, {"mtime", 1700000000}, {"mtimeNsec", 0}});
         },
         true},
        {"replacementMark inode as number",
         [](QJsonObject& o) {
             o.insert("replacementMark", QJsonObject{{"device", "1"}, {"inode", 5}, {"size", 10}, {"mtime", 1},
                                                     {"mtimeNsec", 0}});
         },
         false},
        {"replacementMark without size",
         [](QJsonObject& o) {
             o.insert("replacementMark", QJsonObject{{"device", "1"}, {"inode", "5"}, {"mtime", 1}, {"mtimeNsec", 0}});
         },
         false},
        {"replacementMark as text", [](QJsonObject& o) { o.insert("replacementMark", "1:5"); }, false},
        {"replacementBytes as a number", [](QJsonObject& o) { o.insert("replacementBytes", 5); }, false},
        {"lower-case id", [](QJsonObject& o) { o.insert("id", "0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b"); }, true},
        {"no admin", [](QJsonObject& o) { o.remove("admin"); }, false},
        {"no restored", [](QJsonObject& o) { o.remove("restored"); }, false},
        {"no id", [](QJsonObject& o) { o.remove("id"); }, false},
        {"no name", [](QJsonObject& o) { o.remove("name"); }, false},
        {"no size", [](QJsonObject& o) { o.remove("size"); }, false},
        {"date with fractions", [](QJsonObject& o) { o.insert("date", "2026-03-01T10:20:30.500Z"); }, false},
        {"date with offset", [](QJsonObject& o) { o.insert("date", "2026-03-01T10:20:30+02:00"); }, false},
        {"date not a date", [](QJsonObject& o) { o.insert("date", "2026-13-45T10:20:30Z"); }, false},
        {"date as number", [](QJsonObject& o) { o.insert("date", 1700000000); }, false},
        {"unknown kind", [](QJsonObject& o) { o.insert("kind", "vaporised"); }, false},
        {"size as text", [](QJsonObject& o) { o.insert("size", "4096"); }, false},
        {"size with fraction", [](QJsonObject& o) { o.insert("size", 1.5); }, false},
        {"restored as text", [](QJsonObject& o) { o.insert("restored", "false"); }, false},
        {"trashPath as number", [](QJsonObject& o) { o.insert("trashPath", 3); }, false},
        {"id not a uuid", [](QJsonObject& o) { o.insert("id", "12345"); }, false},
    };
    for (const Case& c : cases) {
        QJsonObject o = goodObject();
        c.change(o);
        const auto decoded = History::decode(fileOf(o));
        EXPECT_EQ(decoded.has_value(), c.loads) << c.what;
        if (decoded && c.loads) {
            ASSERT_EQ(decoded->size(), 1) << c.what;
            EXPECT_FALSE(decoded->first().trashPath.has_value()) << c.what;
            EXPECT_EQ(decoded->first().date, QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC));
        }
    }
    // One bad entry among good ones spoils the whole file.
    QJsonObject bad = goodObject();
    bad.remove("admin");
    const QByteArray mixed = QJsonDocument(QJsonArray{goodObject(), bad}).toJson();
    EXPECT_FALSE(History::decode(mixed).has_value());
    EXPECT_FALSE(History::decode("{}").has_value());
    EXPECT_FALSE(History::decode("[1]").has_value());
    EXPECT_EQ(History::decode("[]").value().size(), 0);
}

TEST(History, MissingFileIsEmptyAndTheFolderIsMade)
{
    EXPECT_FALSE(QFileInfo::exists(dataFolder()));
    EXPECT_TRUE(History::load().isEmpty());
    EXPECT_TRUE(QFileInfo(dataFolder()).isDir());
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + "/history.json"));
}

// A file cut short (a crash mid-write by another program, a full disk) or
// otherwise unreadable loads as empty and is kept aside, never overwritten.
TEST(History, UnreadableFileIsMovedAsideBeforeTheFirstSave)
{
    const QString path = History::url();
    QList<HistoryEntry> old;
    for (int i = 0; i < 3; ++i)
        old.append(entry(QString::number(i)));
    const QByteArray full = History::encode(old);

    struct Case {
        const char* what;
        QByteArray bytes;
        bool directory;
    } cases[] = {
        {"truncated", full.left(full.size() / 2), false},
        {"garbage", QByteArray("\x00\xff not json", 11), false},
        {"empty file", QByteArray(), false},
        {"a folder in its place", QByteArray(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dataFolder()).removeRecursively();
        if (c.directory)
            QDir().mkpath(path + "/inside");
        else
            test::writeFile(path, c.bytes);

        EXPECT_TRUE(History::load().isEmpty());
        // Loading alone changes nothing on disk.
        EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);

        const HistoryEntry fresh = entry(QStringLiteral("new"));
        History::save({fresh});
        const QString aside =
            path + ".unreadable-" + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (c.directory)
            EXPECT_TRUE(QFileInfo::exists(aside + "/inside"));
        else
            EXPECT_EQ(readAll(aside), c.bytes);
        EXPECT_EQ(History::load(), QList<HistoryEntry>{fresh});

        // Later saves write in place; nothing else is moved aside.
        History::save({fresh, fresh});
        QStringList names = QDir(dataFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("history.json.lock"));  // the lock saves take beside it
        EXPECT_EQ(names.size(), 2);
    }
}

// The history file is data anyone with the person's account could replace:
// a pipe must not hang start-up, a link (to /dev/zero, or to a valid history
// elsewhere) is not followed, and an oversized file is not read into memory.
// Each loads as empty and the entry itself is moved aside on the next save.
TEST(History, ANonRegularOrOversizedFileIsRefusedAndMovedAside)
{
    const QString path = History::url();
    const QByteArray p = QFile::encodeName(path);
    const QString elsewhere = test::makeTempDir() + "/other-history.json";
    const QByteArray planted = History::encode({entry("planted")});
    test::writeFile(elsewhere, planted);
    // Valid JSON, but padded past the cap.
    const QByteArray padded = History::encode({entry("big")}) + QByteArray(History::kFileMaxBytes, ' ');

    enum class Make { Fifo, LinkToZero, LinkToValid, Oversized };
    const struct {
        const char* what;
        Make make;
    } cases[] = {{"pipe", Make::Fifo},
                 {"link to /dev/zero", Make::LinkToZero},
                 {"link to a valid history", Make::LinkToValid},
                 {"over the size cap", Make::Oversized}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dataFolder()).removeRecursively();
        QDir().mkpath(dataFolder());
        switch (c.make) {
        case Make::Fifo:
            ASSERT_EQ(::mkfifo(p.constData(), 0600), 0);
            break;
        case Make::LinkToZero:
            ASSERT_EQ(::symlink("/dev/zero", p.constData()), 0);
            break;
        case Make::LinkToValid:
            ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), p.constData()), 0);
            break;
        case Make::Oversized:
            test::writeFile(path, padded);
            break;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(p.constData(), &before), 0);

        EXPECT_TRUE(History::load().isEmpty());

        const HistoryEntry fresh = entry(QStringLiteral("new"));
        History::save({fresh});
        const QString aside = path + ".unreadable-" + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        struct stat moved {};
        ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &moved), 0);
        EXPECT_EQ(moved.st_ino, before.st_ino);  // the entry itself, not what it points at
        EXPECT_EQ(History::load(), QList<HistoryEntry>{fresh});
    }
    // The planted file a link pointed at is neither read nor changed.
    EXPECT_EQ(readAll(elsewhere), planted);
}

TEST(History, AnEarlierAsideCopyIsNeverReplaced)
{
    const QString path = History::url();
    const QString aside = path + ".unreadable-" + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    test::writeFile(aside, "first");
    test::writeFile(path, "[{\"second\":");
    EXPECT_TRUE(History::load().isEmpty());
    History::save({entry("x")});
    EXPECT_EQ(readAll(aside), "first");
    EXPECT_EQ(readAll(aside + "-2"), "[{\"second\":");
    EXPECT_EQ(History::load().size(), 1);
}

TEST(History, LabelsAndSymbols)
{
    const QString inTrash = test::makeTempDir("trash") + "/files/item";
    test::writeFile(inTrash, "x");
    const QString gone = test::makeTempDir("trash") + "/files/gone";

    struct Case {
        Kind kind;
        std::optional<QString> trashPath;
        bool restored;
        const char* label;
        const char* symbol;
        bool isInTrash;
    } cases[] = {
        {Kind::Trashed, inTrash, true, "Put back", "arrow.uturn.backward.circle", false},
        {Kind::Trashed, inTrash, false, "In the Trash", "trash", true},
        {Kind::Trashed, gone, false, "Deleted", "trash.slash", false},
        {Kind::Trashed, std::nullopt, false, "Deleted", "trash.slash", false},
        {Kind::Cleaned, inTrash, false, "Cleaned up", "sparkles", false},
        {Kind::Merged, std::nullopt, false, "Copies merged", "square.on.square", false},
        {Kind::Moved, std::nullopt, false, "Moved", "externaldrive", false},
        {Kind::Offloaded, std::nullopt, false, "Kept in the cloud", "icloud", false},
        {Kind::Emptied, std::nullopt, false, "Trash emptied", "flame", false},
        {Kind::Shrunk, inTrash, true, "Original put back", "arrow.uturn.backward.circle", false},
        {Kind::Shrunk, inTrash, false, "Shrunk · original in the Trash", "arrow.down.right.and.arrow.up.left", true},
        {Kind::Shrunk, gone, false, "Shrunk", "arrow.down.right.and.arrow.up.left", false},
        {Kind::Compressed, std::nullopt, false, "Compressed", "archivebox", false},
    };
    for (const Case& c : cases) {
        HistoryEntry e = entry(QStringLiteral("item"), c.kind);
        e.trashPath = c.trashPath;
        e.restored = c.restored;
        SCOPED_TRACE(c.label);
        EXPECT_EQ(e.kindLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(e.symbol(), QString::fromUtf8(c.symbol));
        EXPECT_EQ(e.isInTrash(), c.isInTrash);
    }

    // Asked of the disk each time: removing the file turns it into "Deleted".
    HistoryEntry e = entry(QStringLiteral("item"));
    e.trashPath = inTrash;
    EXPECT_EQ(e.kindLabel(), "In the Trash");
    QFile::remove(inTrash);
    EXPECT_EQ(e.kindLabel(), "Deleted");
    // A dangling link lying in the Trash is still something in the Trash.
    ASSERT_TRUE(QFile::link(gone + "-nowhere", inTrash));
    EXPECT_TRUE(e.isInTrash());
}

TEST(History, RawValues)
{
    const char* raws[] = {"trashed", "cleaned", "merged", "moved", "offloaded", "emptied", "shrunk", "compressed"};
    for (const char* raw : raws) {
        const auto k = historyKindFromRaw(QString::fromLatin1(raw));
        ASSERT_TRUE(k.has_value()) << raw;
        EXPECT_EQ(rawValue(*k), QString::fromLatin1(raw));
    }
    EXPECT_FALSE(historyKindFromRaw("Trashed").has_value());
}

// The folder cannot be made (a file is in its place): saving reports
// nothing, writes nothing and leaves what is there alone.
TEST(History, SaveWithoutAFolderChangesNothing)
{
    test::writeFile(dataFolder(), "in the way");
    History::save({entry("x")});
    EXPECT_TRUE(History::load().isEmpty());
    EXPECT_EQ(readAll(dataFolder()), "in the way");
}

// Two Korvane processes on one home, each knowing only what it recorded
// itself: every save re-reads and merges under the lock, so all 60 entries
// stay (before, each rewrote the file from its own copy and dropped the
// other's).
TEST(History, TwoProcessesSavingAtOnceLoseNothing)
{
    History::url();  // the folder exists before the children race for it
    constexpr int kPerProcess = 30;
    ASSERT_TRUE(test::runSideBySide(2, [](int p) {
        QList<HistoryEntry> mine;
        for (int i = 0; i < kPerProcess; ++i) {
            mine.append(entry(QStringLiteral("p%1-%2").arg(p).arg(i)));
            History::save(mine);
        }
    }));
    const QList<HistoryEntry> all = History::load();
    EXPECT_EQ(all.size(), 2 * kPerProcess);
    QSet<QUuid> ids;
    for (const HistoryEntry& e : all)
        ids.insert(e.id);
    EXPECT_EQ(ids.size(), 2 * kPerProcess);
}

TEST(History, MergeKeepsBothSidesAndARestoredMark)
{
    HistoryEntry shared = entry("shared");
    HistoryEntry theirs = entry("theirs");
    HistoryEntry mine = entry("mine");
    theirs.date = shared.date.addSecs(-10);
    mine.date = shared.date.addSecs(10);
    HistoryEntry sharedRestored = shared;
    sharedRestored.restored = true;

    // The other process put "shared" back; ours still has it in the Trash.
    History::save({theirs, sharedRestored});
    const QList<HistoryEntry> back = History::save({shared, mine});
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.at(0).name, "theirs");  // oldest first
    EXPECT_EQ(back.at(1).name, "shared");
    EXPECT_TRUE(back.at(1).restored);
    EXPECT_EQ(back.at(2).name, "mine");
    EXPECT_EQ(History::load(), back);
}

// The union by id, oldest first, restored where either side says so, in
// each of the shapes a save meets: the file holds just what the list does
// (the usual save), the same with a mark the list lacks, or entries the
// list never had, older and newer than its own.
TEST(History, MergeTakesWhatEitherSideHolds)
{
    HistoryEntry a = entry("a"), b = entry("b"), c = entry("c"), older = entry("older"), newer = entry("newer");
    b.date = a.date.addSecs(10);
    c.date = a.date.addSecs(20);
    older.date = a.date.addSecs(-5);
    newer.date = a.date.addSecs(15);
    HistoryEntry bRestored = b;
    bRestored.restored = true;
    struct Case {
        const char* what;
        QList<HistoryEntry> stored, ours;
        QStringList names;
        QStringList restored;
    };
    const Case cases[] = {
        {"nothing stored", {}, {a, b}, {"a", "b"}, {}},
        {"the file holds the list", {a, b}, {a, b, c}, {"a", "b", "c"}, {}},
        {"the file holds a mark", {a, bRestored}, {a, b, c}, {"a", "b", "c"}, {"b"}},
        {"the list holds a mark", {a, b}, {a, bRestored}, {"a", "b"}, {"b"}},
        {"the file holds more", {older, a, newer}, {a, b, c}, {"older", "a", "b", "newer", "c"}, {}},
        {"more and a mark", {older, bRestored}, {a, b}, {"older", "a", "b"}, {"b"}},
        // One id twice in a file edited by hand: saved again and again, it
        // never grows.
        {"an id twice in the file", {a, a}, {a}, {"a"}, {}},
        {"an id twice on both sides", {a, a}, {a, a}, {"a", "a"}, {}},
    };
    for (const Case& k : cases) {
        const QList<HistoryEntry> out = History::merged(k.stored, k.ours);
        QStringList names, restored;
        for (const HistoryEntry& e : out) {
            names.append(e.name);
            if (e.restored)
                restored.append(e.name);
        }
        EXPECT_EQ(names, k.names) << k.what;
        EXPECT_EQ(restored, k.restored) << k.what;
    }
}

// A save reads the file again whenever it is no longer the one this process
// last wrote: rewritten by another process, or changed in place.
TEST(History, ASaveMergesTheFileAsItIsNotAsItWasWritten)
{
    const HistoryEntry mine = entry("mine");
    History::save({mine});
    // Changed in place (same inode), as an editor or another tool might.
    HistoryEntry inPlace = entry("in place");
    {
        QFile file(History::url());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(History::encode({mine, inPlace}));
    }
    QList<HistoryEntry> back = History::save({mine});
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back.at(1).name, "in place");
    // Replaced by another process's save (a new file at the name).
    HistoryEntry replaced = entry("replaced");
    {
        const QString other = History::url() + QStringLiteral(".other");
        test::writeFile(other, History::encode({mine, inPlace, replaced}));
        ASSERT_TRUE(QFile::remove(History::url()));
        ASSERT_TRUE(QFile::rename(other, History::url()));
    }
    back = History::save(back);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.at(2).name, "replaced");
    EXPECT_EQ(History::load(), back);
}

// A link planted at "history.json" is replaced; the file it points at keeps its bytes.
TEST(History, ALinkAtTheFileIsNeverWrittenThrough)
{
    const QString bashrc = test::makeTempDir("elsewhere") + QStringLiteral("/.bashrc");
    test::writeFile(bashrc, "mine");
    QDir().mkpath(dataFolder());
    ASSERT_TRUE(QFile::link(bashrc, History::url()));
    History::save({entry("x")});
    EXPECT_EQ(readAll(bashrc), "mine");
    EXPECT_FALSE(QFileInfo(History::url()).isSymLink());
    EXPECT_EQ(History::load().size(), 1);
}
