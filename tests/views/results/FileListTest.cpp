#include "ResultsTestSupport.h"
#include "views/results/FileListModel.h"
#include "views/results/FileListRules.h"
#include "views/results/FileListView.h"
#include "views/style/EmptyState.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(FileListRules, MatchCountAndTrimming)
{
    struct Case {
        int hits;
        bool running;
        const char* text;
    } cases[] = {{0, false, "0 matches"}, {1, false, "1 match"}, {2, false, "2 matches"},
                 {499, false, "499 matches"}, {500, false, "500+ matches"}, {500, true, "Searching…"}};
    for (const Case& c : cases)
        EXPECT_EQ(FileListRules::matchCount(c.hits, c.running), QString::fromUtf8(c.text)) << c.hits;

    EXPECT_EQ(FileListRules::trimmedSearch(QStringLiteral(" \t\u00A0 ")), QString());
    EXPECT_EQ(FileListRules::trimmedSearch(QStringLiteral("\tmov ")), QStringLiteral("mov"));
    // Line breaks are not trimmed.
    EXPECT_EQ(FileListRules::trimmedSearch(QStringLiteral("a\n")), QStringLiteral("a\n"));
}

TEST(FileListRules, HoldingFolderIsHomeRelative)
{
    const QString home = QStringLiteral("/home/tester");
    EXPECT_EQ(FileListRules::holdingFolder(QStringLiteral("/home/tester/a.txt"), home), QStringLiteral("~"));
    EXPECT_EQ(FileListRules::holdingFolder(QStringLiteral("/home/tester/Documents/a.txt"), home),
              QStringLiteral("~/Documents"));
    // A sibling that merely starts with the same letters is not under home.
    EXPECT_EQ(FileListRules::holdingFolder(QStringLiteral("/home/testerX/a.txt"), home), QStringLiteral("/home/testerX"));
    EXPECT_EQ(FileListRules::holdingFolder(QStringLiteral("/etc/hosts"), home), QStringLiteral("/etc"));
}

TEST(FileListRules, DeleteListFollowsParentsAndPlaceholders)
{
    ResultsFixture f;
    FileNode* docs = f.find(QStringLiteral("Documents"));
    FileNode* report = f.find(QStringLiteral("Documents/report.pdf"));
    EXPECT_FALSE(FileListRules::onDeleteList(report, {}));
    EXPECT_TRUE(FileListRules::onDeleteList(report, {docs}));
    EXPECT_TRUE(FileListRules::onDeleteList(docs, {docs}));
    EXPECT_FALSE(FileListRules::onDeleteList(docs, {report}));

    EXPECT_FALSE(FileListRules::emptyFolder(docs).has_value());
    auto empty = FileListRules::emptyFolder(f.find(QStringLiteral("Empty")));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title, QStringLiteral("Nothing inside"));
    EXPECT_EQ(empty->symbol, QStringLiteral("folder"));
    EXPECT_TRUE(empty->text.isEmpty());
    f.find(QStringLiteral("Empty"))->setAccessDenied(true);
    empty = FileListRules::emptyFolder(f.find(QStringLiteral("Empty")));
    EXPECT_EQ(empty->symbol, QStringLiteral("lock"));
    EXPECT_EQ(empty->title, QStringLiteral("Korvane isn't allowed in here"));

    // Synthetic nodes get "What is this?" only; directories never get "Keep this file small…".
    FileNode* hidden = f.b.tree->makeNode(QStringLiteral("Hidden space"), 10, false, 0);
    hidden->setIsSynthetic(true);
    EXPECT_EQ(FileListRules::rowMenu(hidden, false, true, {}), QStringList{QStringLiteral("What is this?")});
    EXPECT_FALSE(FileListRules::rowMenu(docs, false, true, {}).contains(QStringLiteral("Keep this file small…")));
    EXPECT_TRUE(FileListRules::rowMenu(report, false, true, {}).contains(QStringLiteral("Keep this file small…")));
    EXPECT_EQ(FileListRules::iconTooltip(hidden), QStringLiteral("Space in use that isn't in any file Korvane could see"));
}

TEST(FileListModel, DragCarriesPathAsTextAndFileUrl)
{
    ResultsFixture f;
    std::unique_ptr<QMimeData> mime(makeNodeDrag(f.find(QStringLiteral("Movies/big.mov"))));
    const QString path = f.find(QStringLiteral("Movies/big.mov"))->path();
    EXPECT_EQ(mime->text(), path);
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(mime->urls().first(), QUrl::fromLocalFile(path));

    FileNode* hidden = f.b.tree->makeNode(QStringLiteral("Hidden space"), 10, false, 0);
    hidden->setIsSynthetic(true);
    std::unique_ptr<QMimeData> none(makeNodeDrag(hidden));
    EXPECT_TRUE(none->text().isEmpty());
    EXPECT_TRUE(none->urls().isEmpty());
}

TEST(FileListView, FollowsFocusSearchAndHover)
{
    ResultsFixture f;
    FileListView view(*f.state, f.actions);
    view.resize(600, 400);
    view.show();
    // The root's children, largest first, no removed items.
    ASSERT_EQ(view.model()->rowCount(), 3);
    EXPECT_EQ(view.model()->node(0), f.find(QStringLiteral("Movies")));
    EXPECT_FALSE(view.countLabel()->isVisible());

    // Spaces only keep the folder list and hide the count and the clear button.
    f.state->searchText.set(QStringLiteral("   "));
    EXPECT_FALSE(view.model()->searching());
    EXPECT_FALSE(view.clearButton()->isVisible());

    f.state->searchText.set(QStringLiteral("re"));
    f.state->searchRunning.set(true);
    EXPECT_TRUE(view.model()->searching());
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("Searching…"));
    EXPECT_FALSE(view.placeholder()->isVisible());
    f.state->searchResults.set({f.find(QStringLiteral("Documents/report.pdf"))});
    f.state->searchRunning.set(false);
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("1 match"));
    EXPECT_EQ(view.model()->rowCount(), 1);

    f.state->searchResults.set({});
    EXPECT_TRUE(view.placeholder()->isVisible());

    // The clear button empties the text and the folder list returns.
    view.clearButton()->click();
    EXPECT_TRUE(f.state->searchText().isEmpty());
    EXPECT_FALSE(view.model()->searching());
    EXPECT_EQ(view.model()->rowCount(), 3);

    // An empty folder shows its placeholder.
    f.state->focus.set(f.find(QStringLiteral("Empty")));
    EXPECT_TRUE(view.placeholder()->isVisible());
    EXPECT_EQ(view.placeholder()->titleLabel()->text(), QStringLiteral("Nothing inside"));
}

TEST(FileListView, RemovedItemsFollowTheFolder)
{
    ResultsFixture f;
    RemovedItem gone;
    gone.node = f.b.tree->makeNode(QStringLiteral("old.zip"), 77, false, 0);
    gone.parent = f.root;
    gone.size = 77;
    gone.trashURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/trash/old.zip"));
    f.state->removed.set({gone});
    FileListView view(*f.state, f.actions);
    ASSERT_EQ(view.model()->rowCount(), 4);
    EXPECT_EQ(view.model()->kind(3), FileListModel::Kind::Removed);
    // Nothing exists at its Trash place any more: no "Put back".
    EXPECT_FALSE(f.actions->canPutBack(*view.model()->removed(3)));
}
