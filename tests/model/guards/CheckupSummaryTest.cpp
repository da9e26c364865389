// The check-up summary file: what decodes, what is refused as a whole, and
// reading and deleting the file in the data folder.
#include "model/guards/CheckupSummary.h"
#include "model/guards/SizeSnapshot.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace korvane;

// Pins down when a check-up summary counts as readable and what becomes of its file. The first
// test hands bytes straight to the decoder; the second writes files at the path the code reports,
// then reads and dismisses them. The second test's steps share that one file, so their order
// matters.
TEST(CheckupSummary, DecodesTheFileOrNothingAtAll)
{
    const QByteArray good =
        R"({"date":"2026-12-02T03:10:00Z","freeable":4300000000,"available":120000000000,"total":512000000000,)"
        R"("top":["Old Downloads","Browser caches"]})";
    const auto summary = Checkup::decodeSummary(good);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->date, QDateTime(QDate(2026, 12, 2), QTime(3, 10), Qt::UTC));
    // Above the 32-bit range: cut to 32 bits, 4300000000 would come back as 5032704.
    EXPECT_EQ(summary->freeable, 4300000000LL);
    EXPECT_EQ(summary->available, 120000000000LL);
    EXPECT_EQ(summary->total, 512000000000LL);
    EXPECT_EQ(summary->top, (QStringList{"Old Downloads", "Browser caches"}));

    // From the third row on, a single field is wrong and the rest would decode, so a failure
    // points at one check.
    struct Case {
        const char* what;
        QByteArray json;
    } refused[] = {
        {"not JSON", "{\"date\":"},
        {"an array", "[]"},
        {"no date", R"({"freeable":1,"available":1,"total":1,"top":[]})"},
        {"date not ISO 8601", R"({"date":"yesterday","freeable":1,"available":1,"total":1,"top":[]})"},
        {"date a number", R"({"date":1700000000,"freeable":1,"available":1,"total":1,"top":[]})"},
        {"no freeable", R"({"date":"2026-12-02T03:10:00Z","available":1,"total":1,"top":[]})"},
        {"freeable a fraction", R"({"date":"2026-12-02T03:10:00Z","freeable":1.5,"available":1,"total":1,"top":[]})"},
        {"freeable text", R"({"date":"2026-12-02T03:10:00Z","freeable":"9","available":1,"total":1,"top":[]})"},
        {"no total", R"({"date":"2026-12-02T03:10:00Z","freeable":1,"available":1,"top":[]})"},
        {"no top", R"({"date":"2026-12-02T03:10:00Z","freeable":1,"available":1,"total":1})"},
        {"top holds a number", R"({"date":"2026-12-02T03:10:00Z","freeable":1,"available":1,"total":1,"top":["a",2]})"},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(Checkup::decodeSummary(c.json)) << c.what;
}

TEST(CheckupSummary, ReadsFromTheDataFolderAndDismissingDeletesIt)
{
    EXPECT_FALSE(Checkup::readSummary());  // none written yet
    const QString path = Checkup::summaryPath();
    // Checked before the first write, because the steps below overwrite and delete what stands at
    // this path.
    EXPECT_TRUE(path.startsWith(test::home())) << path.toStdString();
    EXPECT_TRUE(path.endsWith("/Korvane/last-checkup.json")) << path.toStdString();

    test::writeFile(path, "garbage");
    EXPECT_FALSE(Checkup::readSummary());

    // An empty top list is accepted, and so is freeable 7 above total 2: the fields aren't checked
    // against each other.
    test::writeFile(path, R"({"date":"2026-12-02T03:10:00Z","freeable":7,"available":1,"total":2,"top":[]})");
    const auto summary = Checkup::readSummary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->freeable, 7);

    Checkup::dismissSummary();
    // An undecodable file also reads as no summary, so only this line proves the deletion.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(Checkup::readSummary());
    Checkup::dismissSummary();  // no file: nothing happens
}
