/*
 * Checks the file that remembers the AI's answers between runs: when a stored answer may be
 * reused, what a save drops, and what is read back from a damaged file. The tests go through the
 * real file below the test's home folder, and several need that no earlier cache file is there.
 * Time is passed in as a fixed moment, so the age limits can be tested to the second. The last two
 * tests cover saving itself: the file is replaced as a whole, and a save merges with what another
 * writer stored in the meantime.
 */
#include "support/QtPrinters.h"
#include "model/advisor/AIAnswerCache.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(3, 0, 0), Qt::UTC);

// Takes an age instead of a date: answer(1234, 60) is dated one minute before kNow, and a negative
// age lies in the future. The texts and the action are the same in each answer, so tests tell
// answers apart by path, size, date or verdict.
AIAnswerCache::Answer answer(int64_t size, qint64 ageSeconds, Verdict v = Verdict::Safe)
{
    return {v, "Old caches", "Rebuilt on demand.", CleanAction::TrashContents, "rm -rf x", size, kNow.addSecs(-ageSeconds)};
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as empty bytes, so a missing file fails the comparison
    // that follows instead of stopping the test here.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AIAnswerCache, ReuseRuleAtItsBoundaries)
{
    constexpr qint64 day = 86400;
    // An answer applies while it is under 14 days old and the size change is below 100 MB or below
    // a quarter of the stored size. From 1,000,000,000 to 1,200,000,000 the change is 200 MB, too
    // much for the first limit, but only 20 percent, so it applies. At 1,250,000,000 it is exactly
    // 25 percent and fails both. The quarter is taken from the stored size: measured against the
    // new one, 250 MB would be 20 percent and pass.
    const struct {
        const char* name;
        int64_t stored;
        int64_t now;
        qint64 age;
        bool applies;
    } cases[] = {
        {"13 days, grew by a fifth", 1000000000, 1200000000, 13 * day, true},
        {"grew by 300 MB: neither below 100 MB nor a quarter", 1000000000, 1300000000, 13 * day, false},
        {"a quarter exactly is not below it", 1000000000, 1250000000, 0, false},
        {"40 MB item that doubled", 40000000, 80000000, 0, true},
        {"just under 100 MB change", 0, 99999999, 0, true},
        {"100 MB change on a tiny item", 0, 100000000, 0, false},
        {"shrank a lot but under 100 MB", 90000000, 1, 0, true},
        {"14 days exactly", 5000, 5000, 14 * day, false},
        {"14 days minus a second", 5000, 5000, 14 * day - 1, true},
        {"14 days and a second", 5000, 5000, 14 * day + 1, false},
        {"date in the future", 5000, 5000, -3 * day, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIAnswerCache::applies(answer(c.stored, c.age), c.now, kNow), c.applies) << c.name;
}

TEST(AIAnswerCache, SaveDropsOldAnswersAndRoundTrips)
{
    EXPECT_TRUE(AIAnswerCache::load().answers.isEmpty());  // no file yet
    AIAnswerCache::Store store;
    store.answers.insert("/home/a/.cache/x", answer(1234, 60));
    // Exactly 14 days is already too old. With the next entry, one second older, two of the four
    // are dropped.
    store.answers.insert("/home/a/old", answer(1, 14 * 86400));
    store.answers.insert("/home/a/older", answer(1, 14 * 86400 + 1, Verdict::Keep));
    store.answers.insert("/home/a/future", answer(7, -86400, Verdict::Caution));
    AIAnswerCache::save(store, kNow);

    const QString path = AIAnswerCache::filePath();
    EXPECT_EQ(path, home() + "/.local/share/Korvane/ai-answers.json");
    const QJsonObject file = QJsonDocument::fromJson(readFile(path)).object();
    // A summary that was never set is left out of the file.
    EXPECT_FALSE(file.contains("summary"));
    const QJsonObject x = file.value("answers").toObject().value("/home/a/.cache/x").toObject();
    // Compares the whole object, so an extra field fails as well as a missing one. The date is
    // kNow less 60 seconds: 03:00:00 becomes 02:59:00.
    EXPECT_EQ(x, (QJsonObject{{"verdict", "safe"}, {"title", "Old caches"}, {"reason", "Rebuilt on demand."},
                              {"action", "trash_contents"}, {"expert", "rm -rf x"}, {"size", 1234},
                              {"date", "2026-12-16T02:59:00Z"}}));

    const AIAnswerCache::Store back = AIAnswerCache::load();
    EXPECT_EQ(back.answers.size(), 2);
    EXPECT_EQ(back.answers.value("/home/a/.cache/x"), store.answers.value("/home/a/.cache/x"));
    // A date ahead of the clock, as after the clock was set back, does not make an answer old.
    EXPECT_TRUE(back.answers.contains("/home/a/future"));
    EXPECT_FALSE(back.summary);

    store.summary = "You can free 3 GB.";
    AIAnswerCache::save(store, kNow);
    EXPECT_EQ(AIAnswerCache::load().summary, QString("You can free 3 GB."));
    AIAnswerCache::clear();
    EXPECT_FALSE(QFile::exists(path));
    AIAnswerCache::clear();  // twice is fine
}

TEST(AIAnswerCache, DamagedFileReadsAsEmptyAndTheNextSaveReplacesIt)
{
    // A valid entry that stands beside each broken one. Since the cache must then read as empty,
    // one bad entry discards the whole file and not just itself.
    const QByteArray good =
        R"({"verdict":"safe","title":"t","reason":"r","action":"trash","expert":"","size":5,"date":"2026-12-15T00:00:00Z"})";
    auto withEntry = [&](const QByteArray& entry) {
        return "{\"answers\":{\"/a\":" + good + ",\"/b\":" + entry + "}}";
    };
    // The first three are broken as a whole: no JSON, an array at the top, no answers key. The
    // others each break one field of "/b": an unknown verdict, an unknown action, a size given as
    // text, an unreadable date, and a missing "expert".
    const QByteArray damaged[] = {
        "not json at all",
        "[]",
        R"({"summary":"no answers key"})",
        withEntry(R"({"verdict":"perhaps","title":"t","reason":"r","action":"trash","expert":"","size":5,"date":"2026-12-15T00:00:00Z"})"),
        withEntry(R"({"verdict":"safe","title":"t","reason":"r","action":"shred","expert":"","size":5,"date":"2026-12-15T00:00:00Z"})"),
        withEntry(R"({"verdict":"safe","title":"t","reason":"r","action":"trash","expert":"","size":"5","date":"2026-12-15T00:00:00Z"})"),
        withEntry(R"({"verdict":"safe","title":"t","reason":"r","action":"trash","expert":"","size":5,"date":"yesterday"})"),
        withEntry(R"({"verdict":"safe","title":"t","reason":"r","action":"trash","size":5,"date":"2026-12-15T00:00:00Z"})"),
    };
    for (const QByteArray& bytes : damaged) {
        writeFile(AIAnswerCache::filePath(), bytes);
        EXPECT_TRUE(AIAnswerCache::load().answers.isEmpty()) << bytes.toStdString();
    }
    AIAnswerCache::Store store;
    store.answers.insert("/new", answer(9, 0));
    AIAnswerCache::save(store, kNow);
    // The file left by the last round of the loop still holds the valid "/a". Only "/new" may come
    // back, so the merge done by a save has to treat a damaged file as empty too.
    EXPECT_EQ(AIAnswerCache::load().answers.keys(), QStringList{"/new"});

    // A stored administrator removal is never handed back as the action.
    writeFile(AIAnswerCache::filePath(),
              withEntry(R"({"verdict":"safe","title":"t","reason":"r","action":"admin_trash","expert":"","size":5,"date":"2026-12-15T00:00:00Z"})"));
    EXPECT_EQ(AIAnswerCache::load().answers.value("/b").action, CleanAction::None);
}

TEST(AIAnswerCache, WritesANewFileInOneStep)
{
    AIAnswerCache::Store store;
    store.answers.insert("/kept", answer(9, 0));
    AIAnswerCache::save(store, kNow);
    struct stat before {};
    // Asserted, because without the first inode number the comparison below would mean nothing.
    ASSERT_EQ(::stat(QFile::encodeName(AIAnswerCache::filePath()).constData(), &before), 0);
    store.answers.insert("/more", answer(10, 0));
    AIAnswerCache::save(store, kNow);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(AIAnswerCache::filePath()).constData(), &after), 0);
    // Replaced by a rename of a complete new file, never rewritten in place,
    // and no temporary file left beside it.
    EXPECT_NE(before.st_ino, after.st_ino);
    QStringList names = QDir(QFileInfo(AIAnswerCache::filePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    names.removeAll("ai-answers.json.lock");  // the lock saves take beside it
    EXPECT_EQ(names, QStringList{"ai-answers.json"});
    EXPECT_EQ(AIAnswerCache::load().answers.size(), 2);
}

// Two Korvane processes (a window and a report run) that loaded the cache
// before either saved: each save merges with the file, so neither's answers
// are lost, and for the same item the newer answer stays.
TEST(AIAnswerCache, TwoWritersKeepEachOthersAnswers)
{
    // Neither store knows of the other's entries. The report is saved last, so without the merge
    // its two answers would be all that is left in the file.
    AIAnswerCache::Store window = AIAnswerCache::load(), report = AIAnswerCache::load();
    window.answers.insert("/home/a/.cache/thumbs", answer(10, 60));
    window.answers.insert("/home/a/shared", answer(20, 30, Verdict::Keep));  // the newer word on it
    report.answers.insert("/home/a/Downloads/old.iso", answer(30, 60));
    // Ten minutes old against the window's thirty seconds. It is saved later but must still lose,
    // because the answer's date decides and not the order of the saves.
    report.answers.insert("/home/a/shared", answer(20, 600, Verdict::Safe));
    AIAnswerCache::save(window, kNow);
    AIAnswerCache::save(report, kNow);
    const AIAnswerCache::Store back = AIAnswerCache::load();
    // Two answers from each side with one path in common: 2 + 2 - 1 = 3.
    EXPECT_EQ(back.answers.size(), 3);
    EXPECT_TRUE(back.answers.contains("/home/a/.cache/thumbs"));
    EXPECT_TRUE(back.answers.contains("/home/a/Downloads/old.iso"));
    EXPECT_EQ(back.answers.value("/home/a/shared").verdict, Verdict::Keep);
}

}  // namespace
