// The printed forms of the automation files and how those files are written.
#include "model/automation/AutomationFiles.h"
#include "model/automation/AutomationForms.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkReply>
#include <QRectF>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::automation;

// Strings are quoted and escaped, numbers are printed bare, and an empty list is "[]".
TEST(AutomationForms, ListsQuoteAndEscapeLikeThePlatformsArrays)
{
    const struct {
        QStringList in;
        const char* out;
    } cases[] = {
        {{}, "[]"},
        {{QStringLiteral("a"), QStringLiteral("b")}, R"(["a", "b"])"},
        {{QStringLiteral("say \"hi\"")}, R"(["say \"hi\""])"},
        {{QStringLiteral("C:\\x")}, R"(["C:\\x"])"},
        {{QStringLiteral("l1\nl2\r\tend")}, R"(["l1\nl2\r\tend"])"},
        {{QString(QChar(0x1B)) + QStringLiteral("[0m"), QString(QChar(0))}, R"(["\u{1B}[0m", "\u{0}"])"},
        {{QStringLiteral("Shrinking…"), QStringLiteral("日本")}, R"(["Shrinking…", "日本"])"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printedList(c.in).toStdString(), std::string(c.out));
    // The last number does not fit in 32 bits, so it would come out wrong if the list were
    // narrowed to int.
    EXPECT_EQ(printedList(QList<int64_t>{1, -2, 3000000000}), QStringLiteral("[1, -2, 3000000000]"));
}

TEST(AutomationForms, DatesInUtcAndRectanglesWithAFractionalPart)
{
    // The zone is a fixed offset of one hour. Half past midnight on 1 March is therefore 23:30 the
    // day before in UTC, which is 29 February because 2024 is a leap year.
    const QDateTime berlin(QDate(2024, 3, 1), QTime(0, 30, 5), QTimeZone(3600));
    EXPECT_EQ(printedDate(berlin), QStringLiteral("2024-02-29 23:30:05 +0000"));
    const struct {
        QRectF rect;
        const char* out;
    } rects[] = {
        {QRectF(40, 40, 1240, 800), "(40.0, 40.0, 1240.0, 800.0)"},
        {QRectF(-6000, 0, 1240, 800), "(-6000.0, 0.0, 1240.0, 800.0)"},
        {QRectF(0.5, 193.25, 10, 0), "(0.5, 193.25, 10.0, 0.0)"},
    };
    // A whole number still gets ".0", and a fraction keeps its digits, as 193.25 does.
    for (const auto& c : rects)
        EXPECT_EQ(printedRect(c.rect).toStdString(), std::string(c.out));
    // An integer rectangle is converted first and prints in the same form, with its width and
    // height unchanged.
    EXPECT_EQ(printedRect(QRect(40, 60, 100, 50)), QStringLiteral("(40.0, 60.0, 100.0, 50.0)"));
    EXPECT_EQ(printedFlag(true), QStringLiteral("true"));
    EXPECT_EQ(printedFlag(false), QStringLiteral("false"));
}

TEST(AutomationForms, ErrorFullDescriptionNamesTheErrorAndItsCode)
{
    EXPECT_EQ(fullDescription(QNetworkReply::HostNotFoundError, QStringLiteral("Host not found")),
              QStringLiteral("HostNotFoundError (3): Host not found"));
    // A code without a name in the network error enum still prints its number, so the dump does
    // not lose it.
    EXPECT_EQ(fullDescription(9999, QStringLiteral("odd")), QStringLiteral("UnknownError (9999): odd"));
}

TEST(AutomationFiles, StateFilesLieInThePrivateFolderAndAreReplacedWhole)
{
    const QString dir = AppPaths::privateTempDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_EQ(stateFilePath(QStringLiteral("state")), dir + QStringLiteral("/korvane-state.txt"));
    ASSERT_TRUE(writeStateFile(QStringLiteral("state"), QStringLiteral("root=-1 first, a much longer line")));
    // The second text is shorter on purpose. If the file were written over in place, the tail of
    // the first text would remain after it.
    ASSERT_TRUE(writeStateFile(QStringLiteral("state"), QStringLiteral("root=5 é")));
    QFile f(stateFilePath(QStringLiteral("state")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("root=5 é"));
}

TEST(AutomationFiles, RefusesRelativePathsAndLinksAtTheFinalName)
{
    const QString dir = test::makeTempDir();
    // The link below points at this file, so its content shows whether a write went through the
    // link.
    const QString victim = dir + QStringLiteral("/victim.txt");
    test::writeFile(victim, "keep me");
    const QString link = dir + QStringLiteral("/shot.png");
    ASSERT_TRUE(QFile::link(victim, link));

    EXPECT_FALSE(writeWhole(link, "picture"));
    EXPECT_FALSE(writeWhole(QStringLiteral("relative/shot.png"), "picture"));
    EXPECT_FALSE(writeWhole(dir, "picture")) << "a folder at the name is not replaced";
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // The same folder accepts a plain new name, so the refusals above come from the names and not
    // from the folder.
    EXPECT_TRUE(writeWhole(dir + QStringLiteral("/new.png"), "picture"));
}
