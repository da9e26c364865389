// The Overview and Worth a Look tabs: what shows under the category bar,
// how a tip row follows its folder (done, kept, Undo), the waiting state,
// ticks across filters, the footer's job strip, and the move sheet's texts.
#include "../../model/state/StateTestSupport.h"
#include "model/state/InAppNotifications.h"
#include "model/advisor/AdvisorState.h"
#include "model/insights/InsightsState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/TreeEffect.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/insights/BigOldPanel.h"
#include "views/insights/BigListModel.h"
#include "views/insights/GlanceModel.h"
#include "views/insights/GlancePanel.h"
#include "views/insights/MoveSheet.h"
#include "views/results/VerdictButton.h"
#include "views/shell/SelectAllToggle.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

// The first flag decides first, then the second, then the rest. While the first is false the body
// is AddingUp, and with the first two true it is Overview, even if the fourth is set as well. With
// the first true and the second false, the third alone gives Error, any one of the last three
// alone gives Waiting, and no flag at all gives Nothing.
TEST(GlanceModel, WhatShowsUnderTheBarFollowsTheStateTable)
{
    using GlanceModel::Body;
    struct Case {
        GlanceModel::BodyFacts f;
        Body body;
        bool askAgain;
    };
    // The facts are filled by position and all six are bools, so a reordered BodyFacts would still
    // compile and change what each row tests. The last column is true in the rows where the second
    // or third flag is set and none of the last three is.
    const Case cases[] = {
        {{false, false, true, false, false, false}, Body::AddingUp, true},
        {{false, false, false, true, false, true}, Body::AddingUp, false},
        {{true, true, false, false, false, false}, Body::Overview, true},
        {{true, true, false, true, false, false}, Body::Overview, false},
        {{true, false, true, false, false, false}, Body::Error, true},
        {{true, false, false, true, false, false}, Body::Waiting, false},
        {{true, false, false, false, true, false}, Body::Waiting, false},
        {{true, false, false, false, false, true}, Body::Waiting, false},
        {{true, false, false, false, false, false}, Body::Nothing, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlanceModel::body(c.f), c.body);
        EXPECT_EQ(GlanceModel::askAgainShown(c.f), c.askAgain);
    }
    // The label names a number only from 2 on, so 0 and 1 share the plain text.
    EXPECT_EQ(GlanceModel::cleanUpLabel(0), QStringLiteral("Show in Clean Up"));
    EXPECT_EQ(GlanceModel::cleanUpLabel(1), QStringLiteral("Show in Clean Up"));
    EXPECT_EQ(GlanceModel::cleanUpLabel(2), QStringLiteral("Show its 2 items in Clean Up"));
    // Two zero sizes add up to 0, so there is no share of the 300 to work out. Each segment still
    // gets a width of 2.
    EXPECT_EQ(GlanceModel::segmentWidths({0, 0}, 300), (QList<double>{2, 2}));
}

// The limit is a fifth of the size the tip was written with: for 10,000,000,000 bytes that is
// 2,000,000,000. One byte under it counts as done and reports the difference, 8,000,000,001;
// exactly a fifth is still open.
TEST(GlanceModel, ATipIsDoneOnceItsFolderLeftOrShrankUnderAFifth)
{
    TreeBuilder b(QStringLiteral("/data"));
    FileNode* folder = b.file(QStringLiteral("big/x"), 1)->parent;
    b.finish();
    bool inTree = true;
    // The lambda holds inTree by reference, so setting the variable to false further down changes
    // its answer without a new lambda.
    auto tree = [&](const FileNode*) { return inTree; };
    struct Case {
        int64_t now;
        std::optional<int64_t> freed;
    };
    const Case cases[] = {{1'999'999'999, 8'000'000'001}, {2'000'000'000, std::nullopt}, {10'000'000'000, std::nullopt}};
    for (const Case& c : cases) {
        // The size is written straight into the node after finish(), so each case changes just
        // this number and the tree is built once.
        folder->size = c.now;
        EXPECT_EQ(GlanceModel::tipFreed(0, {folder}, {10'000'000'000}, tree), c.freed) << c.now;
    }
    inTree = false;
    // The last case left the folder at its full 10,000,000,000 bytes, so this result can come only
    // from its absence from the tree. The whole listed size then counts as freed, whatever the
    // node itself still says.
    EXPECT_EQ(GlanceModel::tipFreed(0, {folder}, {10'000'000'000}, tree), 10'000'000'000);
    EXPECT_EQ(GlanceModel::tipFreed(0, {folder}, {}, tree), std::nullopt);  // sizes shorter than the list
    // The list holds one folder, so 0 is the only valid index. -1 and 1 must give no value instead
    // of reading outside the list.
    EXPECT_EQ(GlanceModel::tipFreed(-1, {folder}, {5}, tree), std::nullopt);
    EXPECT_EQ(GlanceModel::tipFreed(1, {folder}, {5}, tree), std::nullopt);
}

namespace {

// The order of the members matters: fakes must exist before state, whose initializer uses it, and
// it is destroyed after state.
struct InsightsViewsFixture {
    StateFakes fakes;
    std::unique_ptr<AppState> state = std::make_unique<AppState>(fakeServices(fakes));
    TreeBuilder b{home()};
    InsightsState& part() { return state->insights(); }
};

// The ref is the position of the tip's folder in the list passed to Insights, not an id, so it
// must match the order of that list. Symbol and text are the same for each tip; tests tell tips
// apart by title and ref. The title is read as Latin-1.
Insights::Tip tipAbout(int ref, const char* title)
{
    Insights::Tip t;
    t.symbol = QStringLiteral("film");
    t.title = QString::fromLatin1(title);
    t.text = QStringLiteral("Move the old trips to a drive.");
    t.ref = ref;
    return t;
}

}  // namespace

// The legend takes fewer columns rather than shorten a name: two columns of
// short names at 352 px, one when a long name wouldn't fit half of it.
TEST(CategoryBar, TheLegendNeverShortensANameToFitAColumn)
{
    CategoryBar shortNames({{QStringLiteral("Apps"), 4'000'000'000, Insights::Hue::Blue},
                            {QStringLiteral("Music"), 2'000'000'000, Insights::Hue::Pink}});
    EXPECT_EQ(shortNames.columns(352), 2);
    CategoryBar longName({{QStringLiteral("Apps"), 4'000'000'000, Insights::Hue::Blue},
                          {QStringLiteral("Your projects & other files"), 2'000'000'000, Insights::Hue::Mint}});
    // The width is measured with the caption font instead of fixed, because fonts differ between
    // machines. The 60 is room for the rest of a column beside the name.
    const int wide = QFontMetrics(Theme::font(TextStyle::caption)).horizontalAdvance(
                         QStringLiteral("Your projects & other files"))
                     + 60;
    // Half of 2 * wide - 20 is wide - 10, too little for the long name, so one column is left.
    // Half of 2 * wide + 20 is wide + 10, which fits it twice.
    EXPECT_EQ(longName.columns(2 * wide - 20), 1);
    EXPECT_EQ(longName.columns(2 * wide + 20), 2);
    // The same two entries take two lines in one column but share a line in two, so the narrower
    // legend has to ask for more height.
    EXPECT_GT(longName.heightForWidth(2 * wide - 20), longName.heightForWidth(2 * wide + 20));
}

// Takes one panel through its states in order: no summary yet, a summary with two tips, one tip
// done and one kept, Undo, and last an error in place of the overview. Each part builds on the
// state the one before it left.
TEST(GlancePanel, ShowsAddingUpThenTipsThatFollowTheirFolders)
{
    InsightsViewsFixture f;
    // The parent of the clip is the folder 2019, not Trips, so the first tip is about 2019. In the
    // same way the second is about Steam, whose own parent is Games.
    FileNode* trips = f.b.file(QStringLiteral("Movies/Trips/2019/clip.mov"), 4'000'000'000)->parent;
    FileNode* games = f.b.file(QStringLiteral("Games/Steam/data.pak"), 3'000'000'000)->parent;
    f.state->setTree(f.b.tree, f.b.finish());
    GlancePanel panel(*f.state);
    EXPECT_TRUE(panel.bodyText().contains(QStringLiteral("Adding things up…")));
    EXPECT_TRUE(panel.findChildren<CategoryBar*>().isEmpty());

    // The folder order gives the refs their meaning: trips is 0 and games is 1, as the two
    // tipAbout calls below expect.
    Insights summary({{QStringLiteral("Photos & videos"), 4'000'000'000, Insights::Hue::Pink}}, {trips, games}, f.b.tree);
    summary.overview = Insights::AIOverview{QStringLiteral("Mostly trips."),
                                            {tipAbout(0, "Old trip videos"), tipAbout(1, "Steam games")}};
    f.part().insights.set(summary);
    // Runs the event loop for a moment so that updates queued by the change reach the panel before
    // its rows are read.
    spinEvents(20);
    ASSERT_EQ(panel.tipRows().size(), 2);
    EXPECT_EQ(panel.tipRows()[0]->state(), TipRow::State::Open);
    EXPECT_EQ(panel.tipRows()[0]->actionTexts(), (QStringList{"Show in chart", "Always keep"}));
    // The panel is never shown in this test, so isVisible() would be false for each child.
    // isVisibleTo() asks whether the button would show if the panel did.
    EXPECT_TRUE(panel.askAgainButton()->isVisibleTo(&panel));

    // Cleaned elsewhere: the first tip reports its bytes; kept: the second says so, and Undo opens it again.
    f.state->apply(TreeEffect::removal(trips));
    f.part().keep(games, QStringLiteral("Steam"));
    spinEvents(20);
    ASSERT_EQ(panel.tipRows().size(), 2);
    EXPECT_EQ(panel.tipRows()[0]->state(), TipRow::State::Done);
    EXPECT_TRUE(panel.bodyText().contains(QStringLiteral("Done. ") + Fmt::bytes(4'000'000'000) + QStringLiteral(" cleaned up.")));
    EXPECT_EQ(panel.tipRows()[1]->state(), TipRow::State::Kept);
    f.part().undoKeep(games);
    spinEvents(20);
    EXPECT_EQ(panel.tipRows()[1]->state(), TipRow::State::Open);
    // Undo must leave no rule behind, or the advisor would go on keeping a folder whose row is
    // open again.
    EXPECT_TRUE(f.state->advisor().userRules().empty());
    // Two rules cover it (one for its parent, made elsewhere): Undo takes the first, the row stays kept.
    f.state->advisor().userRules.set({UserRule::keep(games->parent->path(), QStringLiteral("Games")),
                            UserRule::keep(games->path(), QStringLiteral("Steam"))});
    f.part().undoKeep(games);
    spinEvents(20);
    // The rule for Games stood first and is gone; the one for Steam is left and still covers the
    // folder. A second Undo would be needed to open the row.
    ASSERT_EQ(f.state->advisor().userRules().size(), 1u);
    EXPECT_EQ(f.state->advisor().userRules()[0].summary, QStringLiteral("Steam"));
    EXPECT_EQ(panel.tipRows()[1]->state(), TipRow::State::Kept);
    f.state->advisor().userRules.set({});

    // The new summary has categories but no AI overview. That matters because an overview wins
    // over an error when the body is chosen.
    f.part().insights.set(Insights(summary.categories, {}, f.b.tree));
    f.part().insightsError.set(QStringLiteral("The service is busy."));
    spinEvents(20);
    EXPECT_TRUE(panel.bodyText().contains(QStringLiteral("The AI overview didn't work: The service is busy.")));
    // The failure offers the AI settings, where it can be fixed.
    auto* settings = panel.findChild<QPushButton*>(QStringLiteral("aiSettings"));
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisibleTo(&panel));
    QVariantMap opened;
    // The slot writes to a local variable while the notification object is shared and outlives the
    // test, so the connection is kept in c and cut right after the click.
    const auto c = QObject::connect(&InAppNotifications::instance(), &InAppNotifications::posted,
                                    [&](InAppEvent e, const QVariantMap& info) {
                                        if (e == InAppEvent::OpenSettings)
                                            opened = info;
                                    });
    settings->click();
    QObject::disconnect(c);
    EXPECT_EQ(opened.value(QStringLiteral("tab")).toString(), QStringLiteral("ai"));
}

namespace {

// Without a cloud name the item counts as a plain local one. The id is not set here, so tests keep
// their list of items and read the ids back from it. The last use is set to now for each item.
BigItem bigItem(FileNode* node, BigItem::Kind kind, std::optional<QString> cloud = std::nullopt)
{
    BigItem it;
    it.node = node;
    it.kind = kind;
    it.cloud = std::move(cloud);
    it.lastUsed = QDateTime::currentDateTime();
    return it;
}

}  // namespace

TEST(BigOldPanel, WaitsThenKeepsTicksAcrossFiltersAndShowsTheRunningJobOnly)
{
    InsightsViewsFixture f;
    FileNode* a = f.b.file(QStringLiteral("Movies/a.mov"), 300'000'000);
    FileNode* c = f.b.file(QStringLiteral("Sync/c.mov"), 200'000'000);
    FileNode* d = f.b.file(QStringLiteral("Sync/d.zip"), 100'000'000);
    f.state->setTree(f.b.tree, f.b.finish());
    BigOldPanel panel(*f.state);
    // The tree is already there, so the waiting state depends on the search and not on the scan.
    EXPECT_TRUE(panel.isWaiting());  // never searched yet

    const QList<BigItem> items = {bigItem(a, BigItem::Kind::Video), bigItem(c, BigItem::Kind::Video, QStringLiteral("pCloud")),
                                  bigItem(d, BigItem::Kind::Archive, QStringLiteral("Nextcloud"))};
    f.part().bigItems.set(items);
    f.part().bigDidRun.set(true);
    spinEvents(20);
    EXPECT_FALSE(panel.isWaiting());
    EXPECT_EQ(panel.filterMenu()->itemText(0), QStringLiteral("Everything (3)"));
    EXPECT_EQ(panel.footerText(), QStringLiteral("Tick files to move or delete them"));

    // Only c and d carry a cloud name, so two of the three rows stay. Select All is clicked under
    // this filter and therefore ticks just those two.
    panel.setFilter(BigOldPanelModel::Filter::Cloud);
    ASSERT_EQ(panel.listModel()->rowCount(), 2);
    panel.selectAll()->click();
    spinEvents(20);
    panel.setFilter(BigOldPanelModel::Filter::All);
    // The ticks live in the state and not in the visible rows, so going back to all files keeps
    // both. With two of three ticked the toggle shows the minus sign for a partial selection.
    EXPECT_EQ(f.part().bigSelected().size(), 2);
    EXPECT_EQ(panel.selectAll()->look().symbol, QStringLiteral("minus.square.fill"));
    // 200,000,000 and 100,000,000 make 300,000,000. The file a has that size by itself, so the
    // count of 2 is needed to show that the right items were added up.
    EXPECT_TRUE(panel.footerText().contains(QStringLiteral("2 selected · ") + Fmt::bytes(300'000'000)));
    // The services are named in alphabetical order, although the pCloud item comes first in the
    // list.
    EXPECT_TRUE(panel.footerText().contains(QStringLiteral("Move to Trash also deletes them from Nextcloud, pCloud.")));

    Job move;
    move.area = Job::Area::worth();
    move.title = QStringLiteral("Moving 1 item to Backup");
    move.status = QStringLiteral("Moving a.mov to Backup…");
    f.state->addJob(move);
    spinEvents(20);
    // While a job of this tab runs, its status takes the place of the buttons for the ticked
    // items, so trashButton() returns null and callers must check for that.
    EXPECT_EQ(panel.trashButton(), nullptr);
    EXPECT_TRUE(panel.footerText().contains(QStringLiteral("Moving a.mov to Backup…")));
}

TEST(BigOldPanel, MoveToTrashEmptiesTheTicksEvenOfItemsAJobUses)
{
    InsightsViewsFixture f;
    FileNode* a = f.b.file(QStringLiteral("Movies/a.mov"), 300'000'000);
    FileNode* busy = f.b.file(QStringLiteral("Movies/busy.mov"), 200'000'000);
    f.state->setTree(f.b.tree, f.b.finish());
    Job shrink;
    // The job belongs to the shrink area and not to this tab, so it blocks the row of its file but
    // leaves the footer's buttons in place.
    shrink.area = Job::Area::shrink(ShrinkInfo::Kind::Video);
    // The job names its files by path, and that path is what ties it to the row of busy.mov.
    shrink.paths = {busy->path()};
    f.state->addJob(shrink);
    const QList<BigItem> items = {bigItem(a, BigItem::Kind::Video), bigItem(busy, BigItem::Kind::Video)};
    f.part().bigItems.set(items);
    f.part().bigDidRun.set(true);
    BigOldPanel panel(*f.state);
    panel.resize(420, 600);
    // Row and tick rectangles come from the list's layout, so the panel gets a size and is shown
    // before any of them is asked for.
    panel.show();
    spinEvents(20);
    ASSERT_EQ(panel.listModel()->rowCount(), 2);
    EXPECT_TRUE(panel.rowDelegate()->tickEnabled(0));
    EXPECT_FALSE(panel.rowDelegate()->tickEnabled(1));
    const QRect busyRow = panel.list()->visualRect(panel.listModel()->index(1));
    const QPoint busyTick = panel.partRect(1, BigRowDelegate::Hit::Tick).center();
    EXPECT_EQ(panel.rowDelegate()->toolTipAt(busyRow, 1, busyTick), QStringLiteral("A running task is working on this"));
    EXPECT_TRUE(panel.rowDelegate()->toolTipAt(panel.list()->visualRect(panel.listModel()->index(0)), 0,
                                               panel.partRect(0, BigRowDelegate::Hit::Tick).center()).isEmpty());
    // Its own tick can't tick it.
    panel.clickPart(1, BigRowDelegate::Hit::Tick);
    EXPECT_TRUE(f.part().bigSelected().isEmpty());
    // Writes both ids straight into the state, which goes round the disabled tick. This stands for
    // an item that was ticked before a job took it up.
    f.part().bigSelected.set({items[0].id, items[1].id});
    spinEvents(20);
    ASSERT_NE(panel.trashButton(), nullptr);
    panel.trashButton()->click();
    // There is no spinEvents() before this check: the ticks must be gone by the time the click
    // returns.
    EXPECT_TRUE(f.part().bigSelected().isEmpty());
}

// A long list shows its whole length from the first paint; a tick changes
// no row, and items leaving the tree leave as removed rows, the others told
// nothing.
TEST(BigOldPanel, ATickAndItemsLeavingTouchOnlyTheirRows)
{
    InsightsViewsFixture f;
    QList<BigItem> items;
    // Each file is one byte smaller than the one before, from 500,000,000 down to 499,999,881. No
    // two sizes tie, so sorting by size gives the same order as the index.
    for (int i = 0; i < 120; ++i)
        items.append(bigItem(f.b.file(QStringLiteral("Big/f%1.bin").arg(i), 500'000'000 - i), BigItem::Kind::Other));
    f.state->setTree(f.b.tree, f.b.finish());
    f.part().bigItems.set(items);
    f.part().bigDidRun.set(true);
    BigOldPanel panel(*f.state);
    panel.resize(420, 700);
    panel.show();
    spinEvents(30);
    ASSERT_EQ(panel.listModel()->rowCount(), 120);
    QScrollBar* bar = panel.list()->verticalScrollBar();
    // The scroll range is noted before the jump to the end. If rows were laid out bit by bit, the
    // range would have grown by the time it is compared below.
    const int range = bar->maximum();
    bar->setValue(range);
    spinEvents(10);
    const QModelIndex last = panel.listModel()->index(119);
    EXPECT_TRUE(panel.list()->viewport()->rect().intersects(panel.list()->visualRect(last)));
    EXPECT_EQ(bar->maximum(), range);  // whole from the first paint
    // Back to the top, so that the row clicked next is in view.
    bar->setValue(0);

    int removed = 0, inserted = 0, resets = 0, changed = 0;
    QAbstractItemModel* m = panel.listModel();
    // Qt reports removed rows as an inclusive range, so rows 3 to 3 count as 1. This counter adds
    // up rows, while the other three count signals.
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, m,
                     [&](const QModelIndex&, int first, int lastRow) { removed += lastRow - first + 1; });
    QObject::connect(m, &QAbstractItemModel::rowsInserted, m, [&] { ++inserted; });
    QObject::connect(m, &QAbstractItemModel::modelReset, m, [&] { ++resets; });
    QObject::connect(m, &QAbstractItemModel::dataChanged, m, [&] { ++changed; });
    ASSERT_TRUE(panel.clickPart(1, BigRowDelegate::Hit::Tick));
    spinEvents(30);
    EXPECT_TRUE(f.part().bigSelected().contains(items[1].id));
    // None of the counters can go below 0, so a sum of 0 means each of them is 0.
    EXPECT_EQ(removed + inserted + resets + changed, 0);
    EXPECT_TRUE(panel.footerText().contains(QStringLiteral("1 selected")));

    // Two items leave the tree (as a move to the Trash takes them out).
    f.state->apply(TreeEffect::removal(items[0].node));
    f.state->apply(TreeEffect::removal(items[3].node));
    // The wait is worked out from the panel's own refresh interval, so it stays long enough if
    // that constant changes.
    spinEvents(2 * BigOldPanel::kRunRefreshMs + 50);
    ASSERT_EQ(f.part().bigItems().size(), 118);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(inserted + resets + changed, 0);
    ASSERT_EQ(panel.listModel()->rowCount(), 118);
    EXPECT_EQ(panel.listModel()->item(0).id, items[1].id);
    // Without items 0 and 3 the list runs 1, 2, 4 and so on, so old item 1 is now in row 0 and old
    // item 4 in row 2.
    EXPECT_EQ(panel.listModel()->item(2).id, items[4].id);
}

// The free button counts a ticked cloud item only inside a listed cloud
// folder whose client can leave it online-only; the move menu's cloud
// section lists only such folders. It frees every ticked cloud item.
TEST(BigOldPanel, FreeUpSpaceOnlyForItemsWhoseClientCanFreeThem)
{
    InsightsViewsFixture f;
    FileNode* c = f.b.file(QStringLiteral("pCloudDrive/c.mov"), 200'000'000);
    FileNode* d = f.b.file(QStringLiteral("Dropbox/d.zip"), 100'000'000);
    f.state->setTree(f.b.tree, f.b.finish());
    Destination pcloud;
    // The folder path serves as both id and url. The pCloud item lies under it, which is how the
    // item is matched to its destination.
    pcloud.id = pcloud.url = home() + QStringLiteral("/pCloudDrive");
    pcloud.kind = Destination::Kind::Cloud;
    pcloud.name = QStringLiteral("pCloud Drive");
    pcloud.canFreeLocalCopy = true;
    // Dropbox starts as a copy and so keeps the Cloud kind. It differs in place, name and in being
    // unable to free a local copy.
    Destination dropbox = pcloud;
    dropbox.id = dropbox.url = home() + QStringLiteral("/Dropbox");
    dropbox.name = QStringLiteral("Dropbox");
    dropbox.canFreeLocalCopy = false;
    // Replaces the real lookup of destinations. The lambda holds copies, so it stays valid on its
    // own. It has to be set before refreshDestinations() asks for the list.
    f.part().listDestinations = [pcloud, dropbox] { return QList<Destination>{pcloud, dropbox}; };
    const QList<BigItem> items = {bigItem(c, BigItem::Kind::Video, QStringLiteral("pCloud")),
                                  bigItem(d, BigItem::Kind::Archive, QStringLiteral("Dropbox"))};
    f.part().bigItems.set(items);
    f.part().bigDidRun.set(true);
    BigOldPanel panel(*f.state);
    panel.refreshDestinations();

    f.part().bigSelected.set({items[1].id});
    spinEvents(20);
    EXPECT_TRUE(panel.footerText().contains(QStringLiteral("Move to Trash also deletes it from Dropbox.")));
    EXPECT_FALSE(panel.footerText().contains(QStringLiteral("Free up space")));
    ASSERT_NE(panel.moveButton(), nullptr);
    QStringList entries;
    for (const QAction* a : panel.moveButton()->menu()->actions()) {
        // Entries without text, such as separators, are skipped. What remains is the heading Cloud
        // and one folder, so Dropbox has no entry.
        if (!a->text().isEmpty())  // the section's heading and the entries
            entries.append(a->text());
    }
    EXPECT_EQ(entries, (QStringList{"Cloud", "pCloud Drive"}));

    // One ticked item that can be freed is enough to bring the button up, though the Dropbox item
    // beside it cannot be.
    f.part().bigSelected.set({items[0].id, items[1].id});
    spinEvents(20);
    EXPECT_TRUE(panel.footerText().contains(QStringLiteral("Free up space, keep them in the cloud")));
    QPushButton* free = nullptr;
    for (QPushButton* b : panel.findChildren<QPushButton*>()) {
        if (b->text().startsWith(QStringLiteral("Free up space")))
            free = b;
    }
    ASSERT_NE(free, nullptr);
    free->click();
    // Checked first because last() must not be called on an empty list.
    ASSERT_FALSE(f.state->jobs().isEmpty());
    EXPECT_EQ(f.state->jobs().last().title, QStringLiteral("Freeing 2 downloaded items"));
}

// A row shows the advisor's verdict mark beside the name only when the
// advisor judged its node, and follows "Always keep" at once; its texts are
// the item's.
TEST(BigRow, ShowsTheAdvisorsVerdictMarkOfItsNode)
{
    InsightsViewsFixture f;
    FileNode* a = f.b.file(QStringLiteral("Movies/a.mov"), 300'000'000);
    f.state->setTree(f.b.tree, f.b.finish());
    f.part().bigItems.set({bigItem(a, BigItem::Kind::Video)});
    f.part().bigDidRun.set(true);
    BigOldPanel panel(*f.state);
    panel.resize(420, 600);
    panel.show();
    spinEvents(20);
    ASSERT_EQ(panel.listModel()->rowCount(), 1);
    EXPECT_TRUE(panel.rowDelegate()->verdictSymbol(0).isEmpty());
    // Without a verdict the mark takes no space at all: its rectangle is invalid, so there is
    // nothing to click or hover.
    EXPECT_FALSE(panel.partRect(0, BigRowDelegate::Hit::Verdict).isValid());
    f.state->advisor().flagged.set({{a, Verdict::Caution}});
    // The symbol is read without running the event loop, so the delegate must look the verdict up
    // when asked and not keep a copy.
    EXPECT_EQ(panel.rowDelegate()->verdictSymbol(0), QStringLiteral("exclamationmark.circle.fill"));
    EXPECT_TRUE(panel.partRect(0, BigRowDelegate::Hit::Verdict).isValid());
    EXPECT_EQ(panel.rowDelegate()->texts(0).first(), QStringLiteral("a.mov"));
    EXPECT_TRUE(panel.rowDelegate()->texts(0).contains(QStringLiteral("Video")));
    // "Always keep" on the row: the mark says kept, and the row leaves the list.
    f.state->advisor().flagged.set({});
    ASSERT_TRUE(panel.clickPart(0, BigRowDelegate::Hit::Keep));
    // The verdict is recorded during the click itself, while the row leaves the list only after
    // the event loop has run.
    EXPECT_EQ(f.state->advisor().flagged().value(a), Verdict::Keep);
    spinEvents(20);
    EXPECT_EQ(panel.listModel()->rowCount(), 0);
}

TEST(MoveSheet, TextsFollowTheDestinationAndTheCount)
{
    // The kind is left at its default, and the texts below show that this default reads as a
    // drive.
    Destination drive;
    drive.name = QStringLiteral("Backup");
    Destination cloud = drive;
    cloud.kind = Destination::Kind::Cloud;
    cloud.name = QStringLiteral("Nextcloud");
    EXPECT_EQ(MoveSheet::title(drive, 1, 3'000'000'000), QStringLiteral("Move 1 item (") + Fmt::bytes(3'000'000'000) + QStringLiteral(") to Backup?"));
    EXPECT_EQ(MoveSheet::title(cloud, 2, 3'000'000'000), QStringLiteral("Move 2 items (") + Fmt::bytes(3'000'000'000) + QStringLiteral(") to Nextcloud?"));
    // This text takes no count, so it says “They” for one item as well as for several.
    EXPECT_EQ(MoveSheet::whatHappens(drive),
              QStringLiteral("They go into “Korvane Archive” on Backup. The originals are removed only after the copy is complete."));
    EXPECT_EQ(MoveSheet::linkDetail(drive),
              QStringLiteral("Apps and projects still find the files at their old path, as long as Backup is connected."));
    EXPECT_TRUE(MoveSheet::whatHappens(cloud).startsWith(QStringLiteral("They go into “Korvane Archive” in Nextcloud.")));
    EXPECT_EQ(MoveSheet::linkDetail(cloud),
              QStringLiteral("Apps and projects still find the files at their old path. Opening one downloads it again."));

    InsightsViewsFixture f;
    FileNode* a = f.b.file(QStringLiteral("Movies/a.mov"), 300'000'000);
    f.state->setTree(f.b.tree, f.b.finish());
    // The host must be declared before the sheet. Locals are destroyed in reverse order, so the
    // sheet goes first and leaves its parent; the other way round the parent would delete an
    // object on the stack.
    QWidget host;
    MoveSheet sheet(*f.state, cloud, {bigItem(a, BigItem::Kind::Video)}, &host);
    EXPECT_TRUE(sheet.linkChoice()->isChecked());
}
