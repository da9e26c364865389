// What the results screen owns beyond its parts: the onboarding tour over
// it, the pre-delete review and the prevent sheet it opens from the state,
// the places other areas fill in (shrink comparison, cloud banner), the
// quiet volume refresh, and the add-on items of the file rows' menu.
#include "../../model/state/StateTestSupport.h"
#include "model/addons/AddonHost.h"
#include "model/cleanup/PendingClean.h"
#include "model/cloud/CloudState.h"
#include "model/guards/GuardsState.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppStateTour.h"
#include "model/trash/TrashState.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "model/scan/Fmt.h"
#include "views/results/FileListView.h"
#include "views/results/FreedBadge.h"
#include "views/results/PreDeleteSheet.h"
#include "views/results/PreDeleteSheetRules.h"
#include "views/results/ResultsChartPane.h"
#include "views/FeatureViews.h"
#include "views/results/ResultsScreen.h"
#include "views/results/ResultsScreenTexts.h"
#include "views/results/SidePanel.h"
#include "views/style/Theme.h"
#include "views/tour/TourModel.h"
#include "views/tour/TourOverlay.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Sets the automation flag on the fakes' services before AppState is built from them. Screen calls
// this in its initializer list, so the state has the flag from its first moment.
StateServices servicesFor(StateFakes& fakes, bool automation)
{
    StateServices s = fakeServices(fakes);
    s.automationOn = automation;
    return s;
}

// Holds a results screen over a small scanned tree, ready but still hidden. Showing is left to
// each test, so it can first end the tour, install a view hook or set a value that must be in
// place when the screen appears.
struct Screen {
    // This body runs after all members are built, so the tree, the focus and the phase arrive as
    // changes at a screen that already exists.
    explicit Screen(bool automation = false) : state(servicesFor(fakes, automation))
    {
        Theme::install();
        b.file("Movies/film.mov", 4000000);
        b.file("Documents/b.pdf", 500000);
        b.finish();
        state.setTree(b.tree, b.root);
        state.focus.set(b.root);
        state.phase.set(Phase::Results);
        screen.resize(1240, 800);
    }
    ~Screen()
    {
        // The installed hooks are shared by the whole process, and tests put lambdas there that
        // refer to their own locals. Resetting them here keeps them out of the next test, also
        // when a failed ASSERT leaves the test early.
        FeatureViews::installed() = FeatureViews{};
    }
    void show()
    {
        // Events run after the show so that geometry and visibility have settled before a test
        // reads them.
        screen.show();
        spinEvents(30);
    }
    // Matches the exact button text and gives nullptr when no button carries it, so a caller that
    // is unsure has to check before using the result.
    QPushButton* barButton(const QString& text) const
    {
        for (auto* b : screen.toolbar()->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // The tour's hole around a marked element of the screen.
    QRectF holeAround(QWidget* w) const
    {
        // The widget's corner is mapped into screen coordinates, so w must sit inside the screen.
        // The margin comes from tour::hole itself, which means a test using this checks which
        // element is marked, not how wide the hole is.
        return tour::hole(QRectF(QRect(w->mapTo(&screen, QPoint(0, 0)), w->size())), QSizeF(screen.size()));
    }

    // Under the test's own home: a confirmed clean never reaches a real file.
    TreeBuilder b{korvane::test::home() + QStringLiteral("/scanned")};
    // The declaration order matters: the state is built from the fakes and the screen from the
    // state. Destruction runs the other way, so the screen goes while its state is still alive.
    StateFakes fakes;
    AppState state;
    ResultsScreen screen{state, nullptr};
};

// Builds a review of two jobs that differ on purpose. The film has a title and keeps the default
// action and risk; the pdf has no title but carries a Warn risk with a warning. Each call makes a
// new object, so setting it on the state is a real change even when the contents match.
std::shared_ptr<PendingClean> pending(const Screen& s, bool checking, std::optional<QString> note = {})
{
    auto p = std::make_shared<PendingClean>();
    p->origin = PendingClean::Origin::Single;
    p->checking = checking;
    p->aiNote = std::move(note);
    CleanJob film;
    film.node = s.b.find("Movies/film.mov");
    film.tree = s.b.tree;
    film.title = QStringLiteral("Holiday film");
    CleanJob pdf;
    pdf.node = s.b.find("Documents/b.pdf");
    pdf.tree = s.b.tree;
    pdf.action = CleanAction::Trash;
    pdf.risk = Risk::Warn;
    pdf.warnings = {QStringLiteral("Looks like a signed contract.")};
    p->jobs = {film, pdf};
    return p;
}

}  // namespace

TEST(ResultsTexts, TourStartsOnlyTheFirstTimeOutsideAutomation)
{
    // The first row has all flags off and is the only one that starts the tour. Each later row
    // turns on a single flag, so a failing row points at the one condition that was ignored.
    const struct {
        bool touring, automation, seen, starts;
    } cases[] = {
        {false, false, false, true},
        {true, false, false, false},
        {false, true, false, false},
        {false, false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultsTexts::startsTour(c.touring, c.automation, c.seen), c.starts)
            << c.touring << c.automation << c.seen;
}

// In each negative case exactly one argument is false, which shows that every condition can veto
// by itself. The button takes two conditions and the pane three.
TEST(ResultsTexts, CompareNeedsAnEntryAndThePane)
{
    EXPECT_FALSE(ResultsTexts::showsCompareButton(true, false));  // no comparison pane in this build
    EXPECT_FALSE(ResultsTexts::showsCompareButton(false, true));
    EXPECT_TRUE(ResultsTexts::showsCompareButton(true, true));
    EXPECT_FALSE(ResultsTexts::showsComparePane(true, true, false));
    EXPECT_FALSE(ResultsTexts::showsComparePane(false, true, true));
    EXPECT_FALSE(ResultsTexts::showsComparePane(true, false, true));
    EXPECT_TRUE(ResultsTexts::showsComparePane(true, true, true));
}

TEST(ResultsScreenTour, StartsByItselfPointsAtTheThreeTargetsAndLocksTheScreen)
{
    Screen s;
    auto* trashBar = new QLabel(QStringLiteral("Trash bar"));
    s.screen.setTrashBar(trashBar);
    // Begins on a tab other than Glance, so the check after showing proves that the tour switched
    // the panel.
    s.state.panelTab.set(PanelTab::Shrink);
    s.show();
    ASSERT_EQ(s.state.tourStep(), TourStep::Map);
    EXPECT_EQ(s.state.panelTab(), PanelTab::Glance);
    TourOverlay* overlay = s.screen.tourOverlay();
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), s.screen.rect());
    EXPECT_EQ(overlay->holeRect(), s.holeAround(s.screen.chartArea()));

    // The screen and every toolbar item take no input while a step shows.
    EXPECT_FALSE(s.screen.sidePanel()->isEnabled());
    EXPECT_FALSE(s.screen.chartArea()->isEnabled());
    EXPECT_FALSE(trashBar->isEnabled());
    // isEnabled is also false when an ancestor is disabled, so these checks hold whether the items
    // are locked one by one or through the toolbar around them.
    for (const char* text : {"Disks", "Add-ons", "Scan Again"}) {
        QPushButton* b = s.barButton(QString::fromUtf8(text));
        ASSERT_NE(b, nullptr) << text;
        EXPECT_FALSE(b->isEnabled()) << text;
    }

    // The second step marks the panel's content and the third its row of tabs. Events have to run
    // after each advance before the overlay's new hole is read.
    advanceTour(s.state);
    spinEvents(10);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->holeRect(), s.holeAround(s.screen.sidePanel()->content()));
    advanceTour(s.state);
    spinEvents(10);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->holeRect(), s.holeAround(s.screen.sidePanel()->tabRow()));

    // Finishing on the last step both clears the step and marks the tour as seen. Those two are
    // checked at once; the hidden overlay and the unlocked widgets are checked after events have
    // run.
    overlay->primaryButton()->click();  // "Got it"
    EXPECT_FALSE(s.state.tourStep().has_value());
    EXPECT_TRUE(tourSeen());
    spinEvents(10);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(s.screen.sidePanel()->isEnabled());
    EXPECT_TRUE(s.barButton(QStringLiteral("Disks"))->isEnabled());

    // Seen: showing the screen again starts nothing.
    s.screen.hide();
    s.show();
    EXPECT_FALSE(s.state.tourStep().has_value());
}

// Needs a tour that has not been seen at the start, so a seen mark left behind by another test
// would break the first assertion.
TEST(ResultsScreenTour, LeavingEndsTheTourWithoutMarkingItSeen)
{
    Screen s;
    s.show();
    ASSERT_EQ(s.state.tourStep(), TourStep::Map);
    // Moves past the first step before leaving. The restart at Map below then shows that the tour
    // begins anew and does not resume at the step where it was left.
    advanceTour(s.state);
    s.screen.hide();
    EXPECT_FALSE(s.state.tourStep().has_value());
    EXPECT_FALSE(tourSeen());
    s.show();  // not seen yet: it starts again from the chart
    EXPECT_EQ(s.state.tourStep(), TourStep::Map);
}

TEST(ResultsScreenTour, NeverStartsByItselfInTheAutomationMode)
{
    // Same set-up as the tests above except for the flag, so nothing but the automation mode can
    // be holding the tour back.
    Screen s(true);
    s.show();
    EXPECT_FALSE(s.state.tourStep().has_value());
    EXPECT_FALSE(s.screen.tourOverlay()->isVisible());
}

// Checks the sheet's texts and its go-ahead rule on a plain PendingClean, without a screen or a
// state.
TEST(PreDeleteSheetRules, RowsHeadingAndGoAhead)
{
    TreeBuilder b(QStringLiteral("/home/u"));
    FileNode* film = b.file("Movies/film.mov", 4'000'000);
    FileNode* cache = b.file(".npm/_cacache/x", 1'000'000);
    b.finish();
    PendingClean p;
    CleanJob a;
    a.node = film;
    a.title = QStringLiteral("Holiday film");
    a.risk = Risk::Ok;
    // Warnings count only together with a risk. This one is set but must be missing from the row,
    // while the Danger job's warning below must appear.
    a.warnings = {QStringLiteral("not shown for an Ok risk")};
    CleanJob c;
    c.node = cache;
    c.action = CleanAction::NpmCache;
    c.risk = Risk::Danger;
    c.warnings = {QStringLiteral("Still in use by a running app.")};
    // A single job is named in the heading by its title. From two jobs on, the heading gives their
    // number instead.
    p.jobs = {a};
    EXPECT_EQ(PreDeleteSheetRules::heading(p), QStringLiteral("Clean up “Holiday film”?"));
    p.jobs = {a, c};
    EXPECT_EQ(PreDeleteSheetRules::heading(p), QStringLiteral("Clean up 2 items?"));

    // Rows keep the order of the jobs. The first job sets no action, and its row shows that the
    // default is a move to the Trash.
    const auto rows = PreDeleteSheetRules::rows(p);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].title, QStringLiteral("Holiday film"));
    EXPECT_EQ(rows[0].action, QStringLiteral("Move to Trash"));
    EXPECT_TRUE(rows[0].warnings.isEmpty());
    EXPECT_EQ(rows[1].title, QStringLiteral("x"));  // no title: the item's name
    EXPECT_EQ(rows[1].action, QStringLiteral("Clear cache"));
    EXPECT_EQ(rows[1].warnings, QStringList{QStringLiteral("Still in use by a running app.")});
    // Only the end of the summary is compared, so the test does not depend on how the total size
    // is written. One job bound for the Trash among the two is enough for the sentence about
    // putting things back.
    EXPECT_TRUE(PreDeleteSheetRules::summary(p).endsWith(
        QStringLiteral("in all. What goes to the Trash can be put back until you empty it.")));
    p.jobs = {c};  // nothing goes to the Trash: no promise about putting back
    EXPECT_TRUE(PreDeleteSheetRules::summary(p).endsWith(QStringLiteral(" in all.")));

    // Going ahead takes at least one job and no running check. Each is broken in turn: first
    // checking is on with a job present, then the list is empty with checking off again.
    EXPECT_TRUE(PreDeleteSheetRules::canConfirm(p));
    p.checking = true;
    EXPECT_FALSE(PreDeleteSheetRules::canConfirm(p));
    EXPECT_FALSE(PreDeleteSheetRules::confirmToolTip(p).isEmpty());
    p.checking = false;
    p.jobs.clear();
    EXPECT_FALSE(PreDeleteSheetRules::canConfirm(p));
}

TEST(ResultsScreenSheets, PreDeleteReviewFollowsTheCheckAndCancelClearsIt)
{
    Screen s;
    s.state.tourStep.set(std::nullopt);
    endTour(s.state);  // the tour would sit over the sheet otherwise
    s.show();
    // Setting the property is all it takes to open the sheet; no method of the screen is called.
    // The review starts with its check still running.
    s.state.trash().pendingClean.set(pending(s, true));
    spinEvents(20);
    auto* sheet = qobject_cast<PreDeleteSheet*>(s.screen.preDeleteSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());  // still checking
    QStringList texts = sheet->shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Clean up 2 items?")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Holiday film")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Looks like a signed contract.")));
    EXPECT_TRUE(texts.contains(PreDeleteSheetRules::checkingText()));

    // The check finishes with a note: the same sheet shows it and may go ahead.
    s.state.trash().pendingClean.set(pending(s, false, QStringLiteral("The film is the only copy.")));
    spinEvents(10);
    EXPECT_EQ(s.screen.preDeleteSheet(), sheet);
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    texts = sheet->shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("The film is the only copy.")));
    EXPECT_FALSE(texts.contains(PreDeleteSheetRules::checkingText()));

    // Cancelling clears the property, and the sheet goes with it. The empty collector shows that
    // the two jobs were not moved to the delete list on the way out.
    sheet->cancelButton()->click();
    spinEvents(20);
    EXPECT_EQ(s.state.trash().pendingClean(), nullptr);
    EXPECT_EQ(s.screen.preDeleteSheet(), nullptr);
    EXPECT_TRUE(s.state.trash().collector().isEmpty());
}

// Covers three more ways for a review to end: the property is cleared from outside, the user
// confirms, or the screen is hidden. In each case both the property and the sheet must be gone.
TEST(ResultsScreenSheets, PreDeleteReviewGoesAheadOrClosesWhenClearedElsewhere)
{
    Screen s;
    // Has to come before the show, since showing the screen is what starts the tour.
    endTour(s.state);
    s.show();
    s.state.trash().pendingClean.set(pending(s, false));
    spinEvents(20);
    auto* sheet = qobject_cast<PreDeleteSheet*>(s.screen.preDeleteSheet());
    ASSERT_NE(sheet, nullptr);
    s.state.trash().pendingClean.set(nullptr);  // cleared by someone else
    spinEvents(20);
    EXPECT_EQ(s.screen.preDeleteSheet(), nullptr);

    s.state.trash().pendingClean.set(pending(s, false));
    spinEvents(20);
    // The first sheet is gone by now, so the old pointer must not be used again and is fetched
    // anew.
    sheet = qobject_cast<PreDeleteSheet*>(s.screen.preDeleteSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->confirmButton()->click();  // confirmPendingClean takes it over
    spinEvents(20);
    EXPECT_EQ(s.state.trash().pendingClean(), nullptr);
    EXPECT_EQ(s.screen.preDeleteSheet(), nullptr);

    // Leaving the screen with the review open cancels it.
    s.state.trash().pendingClean.set(pending(s, true));
    spinEvents(20);
    ASSERT_NE(s.screen.preDeleteSheet(), nullptr);
    s.screen.hide();
    spinEvents(20);
    EXPECT_EQ(s.state.trash().pendingClean(), nullptr);
    EXPECT_EQ(s.screen.preDeleteSheet(), nullptr);
}

TEST(ResultsScreenSheets, PreventSheetOnlyThroughItsHook)
{
    Screen s;
    endTour(s.state);
    auto* list = new FileListView(s.state);
    s.screen.setFileList(list);
    s.show();
    FileNode* film = s.b.find("Movies/film.mov");
    // Fills a new menu on every call, because the items depend on which hooks are installed at
    // that moment. The false says that this is not a search row.
    auto menuTexts = [&] {
        QMenu menu;
        list->fillMenu(menu, film, false);
        QStringList out;
        for (QAction* a : menu.actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    // No prevent sheet in this build: nothing offers it, and a stray value is dropped.
    EXPECT_FALSE(menuTexts().contains(QStringLiteral("Keep this file small…")));
    // Without a hook the screen has no sheet to open for this node. It sets the property back to
    // null, so no request is left waiting for a sheet that might be installed later.
    s.state.guards().preventNode.set(film);
    spinEvents(10);
    EXPECT_EQ(s.state.guards().preventNode(), nullptr);
    EXPECT_EQ(s.screen.preventSheet(), nullptr);

    FileNode* asked = nullptr;
    // The hook writes to a local of this test, so it may only be called while the test body runs.
    // The fixture's destructor drops it without calling it.
    FeatureViews::installed().preventSheet = [&](AppState&, FileNode* node, QWidget* parent) {
        asked = node;
        return new QDialog(parent);
    };
    // Filled again after the hook was installed, which is when the item appears. Triggering it
    // sets the node on the state, and the screen then asks the hook for the sheet.
    QMenu menu;
    list->fillMenu(menu, film, false);
    QAction* keep = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == QStringLiteral("Keep this file small…"))
            keep = a;
    ASSERT_NE(keep, nullptr);
    keep->trigger();
    spinEvents(20);
    EXPECT_EQ(asked, film);
    ASSERT_NE(s.screen.preventSheet(), nullptr);
    s.screen.preventSheet()->reject();  // closing the sheet clears the property
    spinEvents(20);
    EXPECT_EQ(s.state.guards().preventNode(), nullptr);
    EXPECT_EQ(s.screen.preventSheet(), nullptr);
}

TEST(FileListMenu, AddonItemsFollowADividerAndRunForTheRow)
{
    Screen s;
    // This list is not placed in the screen; filling a menu needs only the state.
    FileListView list(s.state);
    FileNode* film = s.b.find("Movies/film.mov");
    FileNode* movies = s.b.find("Movies");

    QMenu plain;
    list.fillMenu(plain, film, false);
    // The count includes the divider and relies on no prevent hook being installed, which would
    // add an item.
    EXPECT_EQ(plain.actions().size(), 4);  // What is this?, Finder, divider, delete list

    // A running add-on adds an item; picking it runs the add-on's function for that row.
    Addon tagger;
    tagger.id = QStringLiteral("tagger");
    tagger.name = QStringLiteral("Tagger");
    tagger.permissions = {AddonPermission::Ui};
    tagger.enabled = true;
    tagger.createdAt = QDateTime::currentDateTimeUtc();
    tagger.code = QStringLiteral("korv.addMenuItem({title: 'Tag as holiday', onClick: (item) => korv.log(item.path)});");
    s.state.addons().install(tagger);
    // The script's item is not there as soon as install returns, so the test waits for it before
    // filling a menu.
    ASSERT_TRUE(waitUntil([&] { return s.state.addons().menuItems().size() == 1; }));
    // Runs once for a file and once for a folder. The log must hold the two paths in this order,
    // which ties each click to the row its menu was made for.
    for (FileNode* node : {film, movies}) {
        QMenu menu;
        list.fillMenu(menu, node, false);
        const QList<QAction*> actions = menu.actions();
        ASSERT_GE(actions.size(), 2);
        EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
        EXPECT_EQ(actions.last()->text(), QStringLiteral("Tag as holiday"));
        actions.last()->trigger();
    }
    ASSERT_TRUE(waitUntil([&] { return s.state.addons().log(QStringLiteral("tagger")).size() == 2; }));
    EXPECT_EQ(s.state.addons().log(QStringLiteral("tagger")), (QStringList{film->path(), movies->path()}));

    // Search rows keep their own three items.
    QMenu search;
    // The add-on is still running here, so the count of three shows that search rows leave its
    // item out.
    list.fillMenu(search, film, true);
    EXPECT_EQ(search.actions().size(), 3);
}

TEST(ResultsScreenPlaces, CompareOnlyWithAnEntryAndItsPane)
{
    Screen s;
    endTour(s.state);
    s.show();
    ShrinkEntry entry;
    entry.node = s.b.find("Movies/film.mov");
    entry.tree = s.b.tree;
    entry.info.kind = ShrinkInfo::Kind::Video;
    entry.info.onlineOnly = true;  // comparable without an estimate
    s.state.shrink().shrinkItems.set({entry});
    s.state.shrink().shrinkCompare.set(false);
    s.state.panelTab.set(PanelTab::Shrink);
    // Makes sure that there is an entry to compare, so the hidden button below can only be due to
    // the missing pane.
    ASSERT_TRUE(s.state.shrink().shrinkCompareEntry().has_value());
    spinEvents(10);
    QPushButton* compare = s.screen.chartPane()->compareButton();
    EXPECT_FALSE(compare->isVisible());  // no comparison pane in this build
    // Forces the comparison on past the hidden button. The chart must stay, or the user would face
    // an empty area.
    s.state.shrink().shrinkCompare.set(true);
    spinEvents(10);
    EXPECT_EQ(s.screen.comparePane(), nullptr);
    EXPECT_TRUE(s.screen.chartPane()->isVisible());

    // Switched off again so that the click further down is what turns the comparison on.
    s.state.shrink().shrinkCompare.set(false);
    FeatureViews::installed().comparePane = [](AppState&, const ShrinkEntry&, QWidget* parent) {
        return new QLabel(QStringLiteral("before / after"), parent);
    };
    s.state.shrink().shrinkPreviewID.set(entry.id);  // any change of the entry's inputs re-checks
    spinEvents(10);
    EXPECT_TRUE(compare->isVisible());
    compare->click();
    spinEvents(10);
    EXPECT_TRUE(s.state.shrink().shrinkCompare());
    ASSERT_NE(s.screen.comparePane(), nullptr);
    EXPECT_TRUE(s.screen.comparePane()->isVisible());
    EXPECT_FALSE(s.screen.chartPane()->isVisible());  // the whole chart pane, switch and hover line too

    s.state.panelTab.set(PanelTab::Glance);  // nothing to compare any more
    spinEvents(10);
    EXPECT_EQ(s.screen.comparePane(), nullptr);
    EXPECT_TRUE(s.screen.chartPane()->isVisible());
}

TEST(ResultsScreenPlaces, CloudBannerOnlyForACloudScanWithItsView)
{
    Screen s;
    endTour(s.state);
    s.show();
    CloudDrive drive;
    drive.id = QStringLiteral("/home/u/Library/CloudStorage/Dropbox");
    drive.service = QStringLiteral("Dropbox");
    drive.name = QStringLiteral("Dropbox");
    s.state.cloud().cloudDrive.set(drive);
    spinEvents(10);
    QWidget* slot = s.screen.sidePanel()->cloudSlot();
    EXPECT_FALSE(slot->isVisible());  // no cloud banner in this build

    FeatureViews::installed().cloudBanner = [](AppState&, const CloudDrive& d, QWidget* parent) {
        return new QLabel(d.service, parent);
    };
    // Installing a hook tells nobody. Clearing the drive and setting it again gives the screen a
    // change to react to, and the slot is filled on that.
    s.state.cloud().cloudDrive.set(std::nullopt);
    s.state.cloud().cloudDrive.set(drive);
    spinEvents(10);
    EXPECT_TRUE(slot->isVisible());
    auto* banner = slot->findChild<QLabel*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->text(), QStringLiteral("Dropbox"));
    s.state.cloud().cloudDrive.set(std::nullopt);
    spinEvents(10);
    EXPECT_FALSE(slot->isVisible());
}

// The timer is checked right after show and hide, so it follows the screen's visibility directly.
// Its interval of 15000 ms is one refresh every 15 seconds.
TEST(ResultsScreenPlaces, VolumeRefreshRunsOnlyWhileTheScreenShows)
{
    Screen s;
    endTour(s.state);
    EXPECT_FALSE(s.screen.volumeRefresh().isActive());
    s.show();
    EXPECT_TRUE(s.screen.volumeRefresh().isActive());
    EXPECT_EQ(s.screen.volumeRefresh().interval(), 15000);
    s.screen.hide();
    EXPECT_FALSE(s.screen.volumeRefresh().isActive());
}

TEST(FreedBadge, NewTotalRollsUpFromTheShownOne)
{
    // The shown figure is the start plus the share of the difference: 1000 + 0.5 × 2000 = 2000. A
    // share of 1.7 would give 4400 and is held at the new total of 3000.
    EXPECT_EQ(FreedBadgeText::rolled(1000, 3000, 0.0), 1000);
    EXPECT_EQ(FreedBadgeText::rolled(1000, 3000, 0.5), 2000);
    EXPECT_EQ(FreedBadgeText::rolled(1000, 3000, 1.0), 3000);
    EXPECT_EQ(FreedBadgeText::rolled(1000, 3000, 1.7), 3000);  // an overshooting curve never shows more

    Screen s;
    endTour(s.state);
    // Set before the show, so the badge starts out with this figure and has nothing to roll up
    // from.
    s.state.totalFreed.set(2'000'000'000);
    s.show();
    auto* badge = s.screen.toolbar()->findChild<FreedBadge*>();
    ASSERT_NE(badge, nullptr);
    ASSERT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->shownTotal(), 2'000'000'000);

    // While the badge is visible, a new total starts the roll at once but leaves the old figure
    // standing at first. The end is waited for, since the roll takes time.
    s.state.totalFreed.set(2'500'000'000);  // a quiet clean added to it
    EXPECT_TRUE(badge->rolling());
    EXPECT_EQ(badge->shownTotal(), 2'000'000'000);
    ASSERT_TRUE(waitUntil([&] { return !badge->rolling(); }, 20000));
    EXPECT_EQ(badge->shownTotal(), 2'500'000'000);
    EXPECT_TRUE(badge->text().startsWith(Fmt::bytes(2'500'000'000)));

    // Not on screen: the figure is simply set.
    s.screen.hide();
    s.state.totalFreed.set(3'000'000'000);
    EXPECT_FALSE(badge->rolling());
    EXPECT_EQ(badge->shownTotal(), 3'000'000'000);
}
