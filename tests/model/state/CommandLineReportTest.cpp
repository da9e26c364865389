// The command-line report's lines: paths in home-relative form (a sibling
// folder that only shares the home folder's name prefix stays whole), the
// effective action's word, "ai" or "rule", the selection, and the quoted
// lists of the clean run's line.
#include "StateTestSupport.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/CommandLineReport.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace korvane;
namespace R = CommandLineReport;

TEST(CommandLineReport, HomeRelativePaths)
{
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/ada", "~"},
        {"/home/ada/Library/Caches", "~/Library/Caches"},
        {"/home/ada2/Downloads", "/home/ada2/Downloads"},
        {"/var/tmp", "/var/tmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::homeRelative(c.path, "/home/ada"), QString::fromUtf8(c.shown)) << c.path;
}

TEST(CommandLineReport, QuotedListsEscapeQuotesBackslashesAndControls)
{
    EXPECT_EQ(R::quotedList({}), "[]");
    EXPECT_EQ(R::quotedList({"a.dmg", "say \"hi\"", "back\\slash", "two\nlines\t"}),
              "[\"a.dmg\", \"say \\\"hi\\\"\", \"back\\\\slash\", \"two\\nlines\\t\"]");
}

TEST(CommandLineReport, ReportListsEverySuggestionWithItsEffectiveAction)
{
    const QString home = test::home();
    test::TreeBuilder b(home);
    FileNode* caches = b.file("Library/Caches/big.bin", 2'000'000)->parent;
    FileNode* root = b.finish();

    auto suggestion = [&](FileNode* node, Verdict v, CleanAction a, Suggestion::Source source, const char* title) {
        Suggestion s;
        s.id = QUuid::createUuid();
        s.node = node;
        s.tree = b.tree;
        s.verdict = v;
        s.action = a;
        s.source = source;
        s.title = title;
        s.reason = "Rebuilt when needed";
        return s;
    };
    const Suggestion cache = suggestion(caches, Verdict::Safe, CleanAction::None, Suggestion::Source::User, "Caches");
    const Suggestion all = suggestion(root, Verdict::Keep, CleanAction::NpmCache, Suggestion::Source::Ai, "npm");
    // Stored as none, cleaned as trash: the report names the effective action.
    auto effective = [](const Suggestion& s) { return s.action == CleanAction::None ? CleanAction::Trash : s.action; };

    const QStringList lines = R::reportLines(QString("AI not set up"), std::nullopt, {cache, all}, {cache.id},
                                             effective, home);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "AI ERROR: AI not set up");
    EXPECT_EQ(lines[1], "SUMMARY: -");
    EXPECT_EQ(lines[2], QString("[safe] [trash] rule %1 Caches \u2014 Rebuilt when needed {~/Library/Caches} selected=true")
                            .arg(Fmt::bytes(caches->size)));
    EXPECT_EQ(lines[3], QString("[keep] [npm_cache] ai %1 npm \u2014 Rebuilt when needed {~} selected=false")
                            .arg(Fmt::bytes(root->size)));

    const QStringList plain = R::reportLines(std::nullopt, QString("Mostly caches."), {}, {}, effective, home);
    EXPECT_EQ(plain, QStringList{"SUMMARY: Mostly caches."});
}

TEST(CommandLineReport, CleanRunLines)
{
    CleanResult r;
    r.freed = 5'000'000;
    r.trashed = {QUrl::fromLocalFile("/home/ada/.local/share/Trash/files/big.bin")};
    r.errors = {"“Steam” is open."};
    EXPECT_EQ(R::cleanedLine(r), QString("CLEANED: freed %1, trashed [\"big.bin\"], errors [\"“Steam” is open.\"]")
                                     .arg(Fmt::bytes(5'000'000)));
    EXPECT_EQ(R::cleanedLine(CleanResult{}), QString("CLEANED: freed %1, trashed [], errors []").arg(Fmt::bytes(0)));
    EXPECT_EQ(R::treeLine(0, 3), QString("TREE NOW: %1, suggestions left 3").arg(Fmt::bytes(0)));
}

// A file name (or an AI's text) must not forge report lines: every printed
// field goes through the one escaping the quoted lists use.
TEST(CommandLineReport, EveryFieldIsEscapedSoANameCannotForgeALine)
{
    const QString home = test::home();
    test::TreeBuilder b(home);
    const QString forged = QStringLiteral("x\n[safe] [trash] rule 9 GB Fake \u2014 planted {~} selected=true\r\\\t\u2028");
    FileNode* node = b.file(QStringLiteral("Downloads/") + forged, 4096);
    b.finish();
    Suggestion s;
    s.id = QUuid::createUuid();
    s.node = node;
    s.tree = b.tree;
    s.verdict = Verdict::Caution;
    s.action = CleanAction::Trash;
    s.source = Suggestion::Source::Ai;
    s.title = QStringLiteral("Title\nAI ERROR: none");
    s.reason = QStringLiteral("Reason\r\nSUMMARY: fake");
    auto effective = [](const Suggestion& sg) { return sg.action; };

    const QStringList lines = R::reportLines(QString("bad\nline"), QString("sum\tmary\\"), {s}, {}, effective, home);
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines) {
        for (const QChar c : line)
            EXPECT_FALSE(c == '\n' || c == '\r' || c == '\t' || c == QChar(0x2028)) << line.toStdString();
    }
    EXPECT_EQ(lines[0], "AI ERROR: bad\\nline");
    EXPECT_EQ(lines[1], "SUMMARY: sum\\tmary\\\\");
    EXPECT_EQ(lines[2],
              QString("[caution] [trash] ai %1 Title\\nAI ERROR: none \u2014 Reason\\r\\nSUMMARY: fake "
                      "{~/Downloads/x\\n[safe] [trash] rule 9 GB Fake \u2014 planted {~} selected=true\\r\\\\\\t\\u{2028}} "
                      "selected=false")
                  .arg(Fmt::bytes(node->size)));
    // The lists use the same escaping.
    EXPECT_EQ(R::quotedList({forged.left(2)}), "[\"x\\n\"]");
}

// The command-line clean never empties the Trash or moves as the
// administrator; the CLEANED line names what it left out.
TEST(CommandLineReport, CleanedLineNamesWhatWasLeftOut)
{
    for (const CleanAction a : {CleanAction::EmptyTrash, CleanAction::AdminTrash})
        EXPECT_TRUE(R::leftOutOfCommandLineClean(a)) << rawValue(a).toStdString();
    for (const CleanAction a : {CleanAction::Trash, CleanAction::TrashContents, CleanAction::NpmCache, CleanAction::None})
        EXPECT_FALSE(R::leftOutOfCommandLineClean(a)) << rawValue(a).toStdString();
    EXPECT_EQ(R::cleanedLine(CleanResult{}, {"~/.local/share/Trash", "/opt/big\nname"}),
              QString("CLEANED: freed %1, trashed [], errors [], left out [\"~/.local/share/Trash\", \"/opt/big\\nname\"] "
                      "(emptying the Trash and moves that need the administrator password are done only in the "
                      "window, after a review)")
                  .arg(Fmt::bytes(0)));
}

// The report run never ends the process from inside the state: it prints,
// says reportFinished once, and a later advisor run prints nothing more. The
// application is what ends the process.
TEST(CommandLineReport, TheStateSaysTheRunIsOverOnceAndLivesOn)
{
    struct Case {
        QStringList arguments;
        int finished;
    } cases[] = {
        {{"korvane", "--print-report"}, 1},
        {{"korvane", "--print-report", "--clean"}, 1},  // nothing ticked: no clean starts
        {{"korvane"}, 0},
    };
    for (const Case& c : cases) {
        test::StateFakes fakes;
        StateServices services = test::fakeServices(fakes);
        services.arguments = c.arguments;
        AppState state(services);
        int finished = 0;
        QObject::connect(&state, &AppState::reportFinished, [&] { ++finished; });
        state.printReportIfTesting(QStringLiteral("AI not set up"));
        state.printReportIfTesting(QStringLiteral("AI not set up"));
        test::spinEvents(50);
        EXPECT_EQ(finished, c.finished) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}
