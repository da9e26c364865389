// The Nextcloud sync journal as the cloud scan reads it: real sizes of the
// placeholders only, from a journal in write-ahead-log mode too, the newest
// journal first, and nothing from a link, a pipe or a broken file.
#include "platform/NextcloudJournal.h"

#include "support/NextcloudJournalFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <future>
#include <string_view>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

using namespace korvane;
namespace Journal = korvane::platform::NextcloudJournal;

namespace {

using Rows = QList<std::pair<QByteArray, qint64>>;

const Rows kRows = {
    {"photo.jpg.nextcloud", 3'400'000},
    {"Trips/2024/clip.mov.nextcloud", 912'000'000},
    {"notes.txt", 1200},                 // a file that is here: not a placeholder
    {"Upper.PDF.NEXTCLOUD", 77},         // another suffix: letter case counts
    {"Straße/ü.ods.nextcloud", 5'000},   // names are UTF-8
    {"twice.nextcloud", 5},              // a path listed twice: its first row counts
    {"twice.nextcloud", 9},
    {"broken.nextcloud", -1},            // no size to believe
};

// The table as a hash, to compare with what a test expects.
QHash<QByteArray, int64_t> asHash(const platform::PathSizes& sizes)
{
    QHash<QByteArray, int64_t> all;
    sizes.forEach([&](std::string_view path, int64_t size) { all.insert(QByteArray(path.data(), qsizetype(path.size())), size); });
    return all;
}

void setAge(const QString& file, int secondsAgo)
{
    const struct timeval now = {time(nullptr) - secondsAgo, 0};
    const struct timeval times[2] = {now, now};
    ::utimes(QFile::encodeName(file).constData(), times);
}

}  // namespace

TEST(NextcloudJournalTest, ReadsThePlaceholderSizesOfEveryLayout)
{
    struct Case {
        const char* name;
        const char* file;
        bool wal;
    } cases[] = {
        {"write-ahead log", ".sync_0a1b2c3d4e5f.db", true},
        {"rollback journal", ".sync_0a1b2c3d4e5f.db", false},
        {"older client's name", "._sync_0a1b2c3d4e5f.db", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = test::makeTempDir("Nextcloud");
        ASSERT_TRUE(test::writeNextcloudJournal(root + "/" + c.file, kRows, c.wal));
        const platform::PathSizes sizes = Journal::placeholderSizes(root);
        const QHash<QByteArray, int64_t> expected = {{"photo.jpg.nextcloud", 3'400'000},
                                                     {"Trips/2024/clip.mov.nextcloud", 912'000'000},
                                                     {"Straße/ü.ods.nextcloud", 5'000},
                                                     {"twice.nextcloud", 5}};
        EXPECT_EQ(asHash(sizes), expected);
        EXPECT_EQ(sizes.size(), size_t(expected.size()));
    }
}

TEST(NextcloudJournalTest, TheNewestJournalWinsAndOthersFillIn)
{
    const QString root = test::makeTempDir("Nextcloud");
    ASSERT_TRUE(test::writeNextcloudJournal(root + "/.sync_old.db", {{"a.nextcloud", 1}, {"b.nextcloud", 2}}));
    ASSERT_TRUE(test::writeNextcloudJournal(root + "/.sync_new.db", {{"a.nextcloud", 100}}));
    setAge(root + "/.sync_old.db", 3600);
    const auto sizes = Journal::placeholderSizes(root);
    EXPECT_EQ(sizes.find("a.nextcloud"), 100);
    EXPECT_EQ(sizes.find("b.nextcloud"), 2);
}

TEST(NextcloudJournalTest, RefusesWhatIsNotAPlainJournal)
{
    const QString elsewhere = test::makeTempDir("elsewhere");
    ASSERT_TRUE(test::writeNextcloudJournal(elsewhere + "/real.db", kRows));
    const QString noTable = test::makeTempDir("noTable") + "/x.db";
    {
        sqlite3* db = nullptr;
        sqlite3_open(noTable.toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE other(path TEXT, filesize INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    QFile noTableFile(noTable);
    ASSERT_TRUE(noTableFile.open(QIODevice::ReadOnly));
    const QByteArray noTableBytes = noTableFile.readAll();

    struct Case {
        const char* name;
        std::function<void(const QString& journal)> make;
    } cases[] = {
        {"a link to a journal elsewhere",
         [&](const QString& j) { ASSERT_TRUE(QFile::link(elsewhere + "/real.db", j)); }},
        {"a pipe (would hang a plain open)",
         [](const QString& j) { ASSERT_EQ(::mkfifo(QFile::encodeName(j).constData(), 0600), 0); }},
        {"not a database", [](const QString& j) { test::writeFile(j, QByteArray(4096, 'x')); }},
        {"a cut-off database",
         [&](const QString& j) {
             QFile f(elsewhere + "/real.db");
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             test::writeFile(j, f.read(150));
         }},
        {"no metadata table", [&](const QString& j) { test::writeFile(j, noTableBytes); }},
        {"a folder", [](const QString& j) { ASSERT_TRUE(QDir().mkpath(j)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = test::makeTempDir("Nextcloud");
        c.make(root + "/.sync_abc.db");
        // A pipe must not block the reader: run it where a hang shows as a failure.
        auto read = std::async(std::launch::async, [root] { return Journal::placeholderSizes(root); });
        ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_TRUE(read.get().isEmpty());
    }
    EXPECT_TRUE(Journal::placeholderSizes(test::makeTempDir("empty")).isEmpty());
    EXPECT_TRUE(Journal::placeholderSizes(elsewhere + "/missing").isEmpty());
}

TEST(NextcloudJournalTest, TheReaderNeverWritesTheClientsFile)
{
    const QString root = test::makeTempDir("Nextcloud");
    const QString journal = root + "/.sync_1.db";
    ASSERT_TRUE(test::writeNextcloudJournal(journal, kRows));
    QFile before(journal);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    EXPECT_FALSE(Journal::placeholderSizes(root).isEmpty());
    QFile after(journal);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{".sync_1.db"});
}
