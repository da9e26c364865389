/*
 * Checks the file list beside the chart, from its plain rules for texts and menus up to the shown
 * widget with its row tooltips and painted pixels. A fixture supplies a small scanned tree, the
 * shared state and the actions; tests set values on the state and expect the view to have followed
 * by the next line, with no event loop run in between. The view receives the actions when it is
 * built, so tests that swap them do so first. Tests that change the icon lookup or the treemap's
 * cached layouts put them back at the end, because neither belongs to the fixture.
 */
#include "model/advisor/AdvisorState.h"
#include "ResultsTestSupport.h"
#include "model/charts/TreemapLayout.h"
#include "model/trash/TrashState.h"
#include "views/results/FileListModel.h"
#include "views/results/FileListRules.h"
#include "views/results/FileListView.h"
#include "views/results/ResultsChartPane.h"
#include "views/results/RowDelegate.h"
#include "views/shell/IconCache.h"
#include "views/shell/SmallViews.h"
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
    // The count turns into "500+" at exactly 500, so 499 is the last exact number. A running
    // search hides the number altogether, even at 500.
    struct Case {
        int hits;
        bool running;
        const char* text;
    } cases[] = {{0, false, "0 matches"}, {1, false, "1 match"}, {2, false, "2 matches"},
                 {499, false, "499 matches"}, {500, false, "500+ matches"}, {500, true, "Searching…"}};
    for (const Case& c : cases)
        EXPECT_EQ(FileListRules::matchCount(c.hits, c.running), QString::fromUtf8(c.text)) << c.hits;

    // The no-break space U+00A0 counts as blank too, so a text made only of such characters
    // becomes empty.
    EXPECT_EQ(FileListRules::trimmedSearch(QStringLiteral(" \t\u00A0 ")), QString());
    EXPECT_EQ(FileListRules::trimmedSearch(QStringLiteral("\tmov ")), QStringLiteral("mov"));
    // Line breaks are not trimmed.
    EXPECT_EQ(FileListRules::trimmedSearch(QStringLiteral("a\n")), QStringLiteral("a\n"));
}

TEST(FileListRules, HoldingFolderIsHomeRelative)
{
    const QString home = QStringLiteral("/home/tester");
    // The answer is the folder that holds the file, not the file itself, so a file directly in
    // home gives a bare "~".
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
    // A node counts as listed when any folder above it is, because deleting the folder takes it
    // along. The reverse does not hold: listing report.pdf says nothing about Documents.
    EXPECT_TRUE(FileListRules::onDeleteList(report, {docs}));
    EXPECT_TRUE(FileListRules::onDeleteList(docs, {docs}));
    EXPECT_FALSE(FileListRules::onDeleteList(docs, {report}));

    // No value means that no placeholder is needed, as Documents has something inside.
    EXPECT_FALSE(FileListRules::emptyFolder(docs).has_value());
    auto empty = FileListRules::emptyFolder(f.find(QStringLiteral("Empty")));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title, QStringLiteral("Nothing inside"));
    EXPECT_EQ(empty->symbol, QStringLiteral("folder"));
    EXPECT_TRUE(empty->text.isEmpty());
    // The same childless node now reads as locked: having no children may only mean that the scan
    // could not look, so the refused access has to win over "Nothing inside".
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
    // The caller owns the drag data, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(makeNodeDrag(f.find(QStringLiteral("Movies/big.mov"))));
    const QString path = f.find(QStringLiteral("Movies/big.mov"))->path();
    EXPECT_EQ(mime->text(), path);
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(mime->urls().first(), QUrl::fromLocalFile(path));

    FileNode* hidden = f.b.tree->makeNode(QStringLiteral("Hidden space"), 10, false, 0);
    hidden->setIsSynthetic(true);
    // A synthetic entry stands for no real file, so there is no path to hand over. The data object
    // still exists and is simply empty, and callers need no null check for this case.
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
    // Rows hold the tree's own node pointers, so comparing addresses is enough.
    EXPECT_EQ(view.model()->node(0), f.find(QStringLiteral("Movies")));
    EXPECT_FALSE(view.countLabel()->isVisible());

    // Spaces only keep the folder list and hide the count and the clear button.
    f.state->searchText.set(QStringLiteral("   "));
    // Whether a search is on depends on the trimmed text, not on the raw text in the field.
    EXPECT_FALSE(view.model()->searching());
    EXPECT_FALSE(view.clearButton()->isVisible());

    f.state->searchText.set(QStringLiteral("re"));
    f.state->searchRunning.set(true);
    EXPECT_TRUE(view.model()->searching());
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("Searching…"));
    // No results while the search still runs is not "nothing found", so the placeholder has to
    // wait until the search ends.
    EXPECT_FALSE(view.placeholder()->isVisible());
    // Results go in before the running flag is cleared. The other way round, the view would pass
    // through a finished search with no hits and show the placeholder for a moment.
    f.state->searchResults.set({f.find(QStringLiteral("Documents/report.pdf"))});
    f.state->searchRunning.set(false);
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("1 match"));
    EXPECT_EQ(view.model()->rowCount(), 1);

    f.state->searchResults.set({});
    // The search is over and has no hits, which is the state the placeholder is for.
    EXPECT_TRUE(view.placeholder()->isVisible());

    // The clear button empties the text and the folder list returns.
    view.clearButton()->click();
    EXPECT_TRUE(f.state->searchText().isEmpty());
    EXPECT_FALSE(view.model()->searching());
    EXPECT_EQ(view.model()->rowCount(), 3);

    // An empty folder shows its placeholder.
    f.state->focus.set(f.find(QStringLiteral("Empty")));
    // The placeholder serves both cases: a search without hits and, as here, a focused folder
    // without children.
    EXPECT_TRUE(view.placeholder()->isVisible());
    EXPECT_EQ(view.placeholder()->titleLabel()->text(), QStringLiteral("Nothing inside"));
}

TEST(FileListView, RemovedItemsFollowTheFolder)
{
    ResultsFixture f;
    RemovedItem gone;
    gone.node = f.b.tree->makeNode(QStringLiteral("old.zip"), 77, false, 0);
    // The parent ties a removed item to the folder whose list shows it; here that is the root, the
    // folder in view.
    gone.parent = f.root;
    gone.size = 77;
    gone.trashURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/trash/old.zip"));
    f.state->trash().removed.set({gone});
    FileListView view(*f.state, f.actions);
    ASSERT_EQ(view.model()->rowCount(), 4);
    // Removed items follow the children: Movies, Documents and Empty take rows 0 to 2, so the
    // first removed one is row 3.
    EXPECT_EQ(view.model()->kind(3), FileListModel::Kind::Removed);
    // Nothing exists at its Trash place any more: no "Put back".
    EXPECT_FALSE(f.actions->canPutBack(*view.model()->removed(3)));
}

namespace {
// The delegate's answer at the middle of a part of a row.
QString tipAt(FileListView& view, int row, RowDelegate::Hit part)
{
    auto* delegate = static_cast<RowDelegate*>(view.list()->itemDelegate());
    const QModelIndex index = view.model()->index(row);
    const QRect rect = view.list()->visualRect(index);
    // Row stands for the whole rectangle; for the other parts the delegate itself is asked where
    // it draws them, so the test needs no pixel positions of its own.
    const QRect where = part == RowDelegate::Hit::Row ? rect : delegate->partRect(rect, index, part);
    // A part that the row doesn't have gets a text of its own, so it can't be mistaken for a part
    // that exists but has an empty tooltip.
    if (!where.isValid())
        return QStringLiteral("<no such part>");
    return delegate->toolTipAt(rect, index, where.center());
}
}  // namespace

TEST(FileListView, EveryRowElementHasItsTooltip)
{
    using Hit = RowDelegate::Hit;
    ResultsFixture f;
    FileNode* movies = f.find(QStringLiteral("Movies"));
    FileNode* docs = f.find(QStringLiteral("Documents"));
    FileNode* empty = f.find(QStringLiteral("Empty"));
    // Each folder is put into a different state so that together they show all the parts: Empty is
    // locked, Movies has a verdict and Documents is on the delete list.
    empty->setAccessDenied(true);
    f.state->advisor().flagged.set({{movies, Verdict::Safe}});
    f.state->trash().collector.set({docs});
    const QString kept = test::home() + QStringLiteral("/.local/share/Trash/files/kept.zip");
    // The file must really exist, since that decides between "In the Trash" with a way back and
    // plain "Deleted". The second item points to the same path with ".gone" added, which is not
    // written.
    test::writeFileOfSize(kept, 10);
    RemovedItem inTrash, gone;
    inTrash.node = f.b.tree->makeNode(QStringLiteral("kept.zip"), 10, false, 0);
    inTrash.trashURL = QUrl::fromLocalFile(kept);
    gone.node = f.b.tree->makeNode(QStringLiteral("gone.zip"), 20, false, 0);
    gone.trashURL = QUrl::fromLocalFile(kept + QStringLiteral(".gone"));
    // Going through pointers changes the two items themselves and not copies of them.
    for (RemovedItem* r : {&inTrash, &gone}) {
        r->parent = f.root;
        r->size = 1;
    }
    f.state->trash().removed.set({inTrash, gone});
    FileListView view(*f.state, f.actions);
    view.resize(700, 400);
    // The row rectangles come from the list's layout, so the view gets a size and is shown before
    // any of them is read.
    view.show();
    auto rowOf = [&view](const FileNode* n) { return view.model()->rowOf(n); };

    f.state->hovered.set(movies);  // the quick buttons show on the hovered row
    struct Case {
        // Rows of folders are looked up by node, while 3 and 4 are the two removed items after the
        // three folders, in the order they were set.
        int row;
        Hit part;
        QString tip;
    } cases[] = {
        {rowOf(movies), Hit::Swatch, FileListRules::swatchTooltip(true)},
        {rowOf(movies), Hit::Verdict, QStringLiteral("Why? Click to see the reasoning")},
        {rowOf(movies), Hit::Info, QStringLiteral("What is this? Can I delete it?")},
        {rowOf(movies), Hit::Finder, FileListRules::partTooltip(FileListRules::RowPart::Finder)},
        {rowOf(movies), Hit::Trash, QStringLiteral("Move to the Trash (you can put it back from the bar at the bottom)")},
        {rowOf(movies), Hit::Icon, QString()},  // a plain file's icon says nothing
        {rowOf(docs), Hit::TakeOff, QStringLiteral("On the delete list. Click to take it off again")},
        {rowOf(empty), Hit::Swatch, FileListRules::swatchTooltip(false)},  // too small for a slice
        {rowOf(empty), Hit::Icon, FileListRules::iconTooltip(empty)},
        {3, Hit::PutBack, QStringLiteral("Take it out of the Trash and put it back here")},
        {3, Hit::Row, QStringLiteral("In the Trash")},
        {4, Hit::Row, QStringLiteral("Deleted")},
    };
    for (const Case& c : cases) {
        // Names the row and the part when a case fails, since all of them share one check line.
        SCOPED_TRACE(testing::Message() << "row " << c.row << " part " << int(c.part));
        EXPECT_EQ(tipAt(view, c.row, c.part), c.tip);
    }
    // The table compares this tooltip with the result of the same function, so its actual wording
    // is pinned down here.
    EXPECT_TRUE(FileListRules::iconTooltip(empty).startsWith(QStringLiteral("Locked: ")));

    f.state->searchText.set(QStringLiteral("re"));
    f.state->searchResults.set({f.find(QStringLiteral("Documents/report.pdf"))});
    ASSERT_TRUE(view.model()->searching());
    // The same kind of row gives another hint during a search, where row 0 is the single result
    // and no longer Movies.
    EXPECT_EQ(tipAt(view, 0, Hit::Row), QStringLiteral("Click to show it in the chart"));
}

TEST(FileListView, RowsAndTheHoverLineShowTheChartColourAndTheDesktopIcon)
{
    using Hit = RowDelegate::Hit;
    ResultsFixture f;
    // This has to come before the view is built, as the view is handed the pointer that is current
    // at that time.
    f.actions = std::make_shared<FakeResultsActions>(*f.state);  // the real colour, not a stand-in
    const QColor marker(10, 200, 30);
    // Every icon request now yields one flat, unusual colour, so a single pixel is enough to tell
    // that the icon came through the cache's lookup.
    IconCache::setLookup([marker](const QString&) {
        QPixmap pm(32, 32);
        pm.fill(marker);
        return QIcon(pm);
    });
    FileNode* movies = f.find(QStringLiteral("Movies"));
    FileListView view(*f.state, f.actions);
    view.resize(700, 400);
    view.show();
    // The viewport is grabbed and not the whole list, because visualRect answers in viewport
    // coordinates.
    const QImage shot = view.list()->viewport()->grab().toImage();
    auto* delegate = static_cast<RowDelegate*>(view.list()->itemDelegate());
    const QModelIndex index = view.model()->index(view.model()->rowOf(movies));
    const QRect rect = view.list()->visualRect(index);
    const qreal dpr = shot.devicePixelRatio();
    // Rectangles are in logical units but the image is in device pixels. At a ratio of 2, the
    // point (10, 20) is read at (20, 40).
    auto pixel = [&](const QPoint& p) { return shot.pixelColor(QPoint(int(p.x() * dpr), int(p.y() * dpr))); };

    const QColor chart = f.actions->color(movies);  // the colour of its shape in the chart shown
    // Makes sure that Movies has a real colour; with the fallback, a matching swatch would prove
    // nothing.
    EXPECT_NE(chart, AppState::noSegmentColor());
    const QColor swatch = pixel(delegate->partRect(rect, index, Hit::Swatch).center());
    // Each channel may be off by up to 3, which leaves room for rounding in painting while still
    // telling the colours apart.
    EXPECT_NEAR(swatch.red(), chart.red(), 3);
    EXPECT_NEAR(swatch.green(), chart.green(), 3);
    EXPECT_NEAR(swatch.blue(), chart.blue(), 3);
    EXPECT_EQ(pixel(delegate->partRect(rect, index, Hit::Icon).center()), marker);

    // The hover line: the same cached icon for a file, the hidden-space
    // symbol (not a stand-in) for a synthetic entry.
    ResultsChartPane pane(*f.state);
    pane.resize(600, 500);
    pane.show();
    f.state->hovered.set(movies);
    // The icon is 18 units wide, so (9, 9) is about its middle at a ratio of 1.
    EXPECT_EQ(pane.hoverIcon()->pixmap().toImage().pixelColor(9, 9), marker);
    FileNode* hidden = f.b.tree->makeNode(QStringLiteral("Hidden space"), 5, false, 0);
    hidden->setIsSynthetic(true);
    f.state->hovered.set(hidden);
    EXPECT_EQ(pane.hoverIcon()->pixmap().toImage(),
              FileIcon::pixmap(hidden, 18, pane.devicePixelRatioF()).toImage());
    // The lookup is set through a static call and would outlive this test, so it is cleared for
    // the ones that follow.
    IconCache::setLookup({});
}

// The list's dots are the colours of the chart that shows: the treemap's
// rectangles when it is the treemap (before and after it is drawn), the
// rings' segments when it is the circular chart.
TEST(FileListView, DotsFollowTheChartShown)
{
    ResultsFixture f;
    f.actions = std::make_shared<FakeResultsActions>(*f.state);
    FileNode* movies = f.find(QStringLiteral("Movies"));
    FileNode* documents = f.find(QStringLiteral("Documents"));
    // A layout left by an earlier test would count as drawn, and the first checks are about the
    // time before that.
    TreemapLayout::clearCache();
    f.state->chartStyle.set(ChartStyle::Treemap);
    // Not drawn yet: the colour its place gives it (Movies is the largest, first).
    EXPECT_EQ(f.actions->color(movies), TreemapLayout::palette()[0].toColor());
    // Second place by size gives the second palette entry, so the colour follows the position
    // among the root's children.
    EXPECT_EQ(f.actions->color(documents), TreemapLayout::palette()[1].toColor());
    // Drawn: the rectangles' own colours.
    const auto layout = TreemapLayout::cached(f.b.tree, f.root, QSizeF(600, 400), f.state->treeVersion());
    // Requesting the layout above fills the cache, which is what counts as drawn here. From now on
    // each top rectangle and the actions must agree on its colour.
    for (const TreemapRect& top : layout->tops) {
        EXPECT_EQ(f.actions->color(top.node), top.color.toColor()) << top.node->name().toStdString();
        EXPECT_TRUE(f.actions->hasOwnSlice(top.node));
    }
    // Needed for the check after the switch: if both charts gave Movies the same colour, that one
    // would pass without any switch.
    EXPECT_NE(f.actions->color(movies), f.state->color(movies));  // the rings colour it otherwise
    f.state->chartStyle.set(ChartStyle::Circular);
    EXPECT_EQ(f.actions->color(movies), f.state->color(movies));
    TreemapLayout::clearCache();
}
