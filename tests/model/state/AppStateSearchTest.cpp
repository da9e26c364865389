// The name search: matching rule, order and limit of the results, the
// quarter-second pause, and what clears the results.
#include "StateTestSupport.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
QStringList names(const QList<FileNode*>& nodes)
{
    QStringList out;
    for (const FileNode* n : nodes)
        out.append(n->name());
    return out;
}
}  // namespace

TEST(AppStateSearch, MatchesNamesNotPathsAndSkipsSyntheticEntries)
{
    TreeBuilder b("/Users/report");
    b.file("Reports/Annual REPORT.pdf", 300);
    b.file("Reports/other.txt", 50);  // the folder matches, not this file
    b.file("Tool.app/Contents/report-helper", 20);  // inside a package
    b.file("Ünïcode/ÄRGER-report.txt", 10);
    FileNode* hidden = b.dir("Hidden space");
    b.file("Hidden space/report-inside", 999);
    b.find("Tool.app")->setIsPackage(true);
    b.finish();
    hidden->setIsSynthetic(true);

    const QList<FileNode*> found = AppState::search(QStringLiteral("report"), b.root);
    EXPECT_EQ(names(found), (QStringList{QStringLiteral("Reports"), QStringLiteral("Annual REPORT.pdf"),
                                          QStringLiteral("report-helper"), QStringLiteral("ÄRGER-report.txt")}));
    // Non-ASCII names are lower-cased too.
    EXPECT_EQ(names(AppState::search(QStringLiteral("ärger"), b.root)),
              QStringList{QStringLiteral("ÄRGER-report.txt")});
    // Spaces inside the query must occur in the name.
    EXPECT_EQ(names(AppState::search(QStringLiteral("annual report"), b.root)),
              QStringList{QStringLiteral("Annual REPORT.pdf")});
    EXPECT_TRUE(AppState::search(QStringLiteral("annualreport"), b.root).isEmpty());
}

TEST(AppStateSearch, KeepsTheFiveHundredLargestInFoundOrderForTies)
{
    TreeBuilder b("/r");
    // 600 matches: 300 in one folder with sizes 1…300, 300 in another with
    // sizes 1…300 too, so every size has two matches.
    for (int i = 1; i <= 300; ++i) {
        b.file(QStringLiteral("one/match-a%1").arg(i), i);
        b.file(QStringLiteral("two/match-b%1").arg(i), i);
    }
    b.finish();
    const QList<FileNode*> found = AppState::search(QStringLiteral("match"), b.root);
    ASSERT_EQ(found.size(), AppState::kSearchLimit);
    EXPECT_EQ(found.first()->size, 300);
    EXPECT_EQ(found.last()->size, 51);  // 2 × 250 sizes from 300 down to 51
    for (qsizetype i = 1; i < found.size(); ++i)
        ASSERT_GE(found[i - 1]->size, found[i]->size);
    // Ties keep the order of the walk (last pushed folder first), as a plain
    // depth-first walk over the same tree finds them.
    const QList<FileNode*> all = [&] {
        QList<FileNode*> seen;
        std::vector<FileNode*> stack{b.root};
        while (!stack.empty()) {
            FileNode* n = stack.back();
            stack.pop_back();
            for (FileNode* c : n->children()) {
                if (c->name().contains(QLatin1String("match")))
                    seen.append(c);
                if (c->isDirectory())
                    stack.push_back(c);
            }
        }
        return seen;
    }();
    for (qsizetype i = 1; i < found.size(); ++i) {
        if (found[i - 1]->size == found[i]->size)
            EXPECT_LT(all.indexOf(found[i - 1]), all.indexOf(found[i]));
    }
}

TEST(AppStateSearch, ACancelledWalkReturnsNothing)
{
    TreeBuilder b("/r");
    b.file("x/match", 1);
    b.finish();
    std::atomic_bool cancelled{true};
    EXPECT_TRUE(AppState::search(QStringLiteral("match"), b.root, &cancelled).isEmpty());
}

TEST(AppStateSearch, TypingWithinThePauseStartsOneWalkForTheFinalText)
{
    TreeBuilder b("/r");
    b.file("docs/letter.txt", 10);
    b.file("docs/lettering.png", 20);
    b.file("docs/other", 5);
    b.finish();
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    state.setTree(b.tree, b.root);

    // Written one after another with no event handled between: every write
    // lands inside the pause of the one before, however slow the machine.
    // The pauses of the earlier texts still run out below and must walk
    // nothing.
    for (const char* text : {"l", "le", "let", "lett", "  LETTERING "}) {
        state.searchText.set(QString::fromUtf8(text));
        EXPECT_TRUE(state.searchRunning());
    }
    ASSERT_TRUE(waitUntil([&] { return !state.searchRunning(); }));
    EXPECT_EQ(state.searchWalks(), 1);
    EXPECT_EQ(names(state.searchResults()), QStringList{QStringLiteral("lettering.png")});

    // Writing the same text again restarts the pause and walks again.
    state.searchText.set(QStringLiteral("  LETTERING "));
    EXPECT_TRUE(state.searchRunning());
    ASSERT_TRUE(waitUntil([&] { return !state.searchRunning(); }));
    EXPECT_EQ(state.searchWalks(), 2);

    // Blank text clears at once and starts nothing.
    state.searchText.set(QStringLiteral(" \t "));
    EXPECT_FALSE(state.searchRunning());
    EXPECT_TRUE(state.searchResults().isEmpty());
    spinEvents(400);
    EXPECT_EQ(state.searchWalks(), 2);

    // A trailing line break is part of the query, so nothing matches.
    state.searchText.set(QStringLiteral("letter\n"));
    ASSERT_TRUE(waitUntil([&] { return !state.searchRunning(); }));
    EXPECT_TRUE(state.searchResults().isEmpty());
}

TEST(AppStateSearch, NoTreeMeansNoSearch)
{
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    state.searchText.set(QStringLiteral("anything"));
    EXPECT_FALSE(state.searchRunning());
    EXPECT_TRUE(state.searchResults().isEmpty());
    spinEvents(400);
    EXPECT_EQ(state.searchWalks(), 0);
}

TEST(AppStateSearch, ClearingTheTextDropsAPendingSearch)
{
    TreeBuilder b("/r");
    b.file("docs/letter.txt", 10);
    b.finish();
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    state.setTree(b.tree, b.root);
    state.searchText.set(QStringLiteral("letter"));
    state.searchText.set(QString());
    spinEvents(500);
    EXPECT_EQ(state.searchWalks(), 0);
    EXPECT_TRUE(state.searchResults().isEmpty());
    EXPECT_FALSE(state.searchRunning());
}

TEST(AppStateSearch, EqualSizesBeyondTheLimitKeepTheFirstFound)
{
    // One folder with 600 matches of the same size: the first 500 the walk
    // met are kept, in that order.
    TreeBuilder b("/r");
    for (int i = 0; i < 600; ++i)
        b.file(QStringLiteral("big/deep/same-%1").arg(i, 3, 10, QLatin1Char('0')), 7);
    b.finish();
    const QList<FileNode*> found = AppState::search(QStringLiteral("same"), b.root);
    ASSERT_EQ(found.size(), AppState::kSearchLimit);
    const auto kids = b.find("big/deep")->children();
    for (qsizetype i = 0; i < found.size(); ++i)
        ASSERT_EQ(found[i], kids[size_t(i)]) << i;
}
