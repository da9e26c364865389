// The results screen wired to the application state, in-process and
// offscreen: the chart follows the chart style, the focus and the hover,
// the sunburst draws the state's cached layout, and the placeholders are
// swapped for the real views.
#include "../../model/state/StateTestSupport.h"
#include "model/addons/AddonHost.h"
#include "support/TreeBuilder.h"
#include "views/charts/SunburstView.h"
#include "views/charts/TreemapView.h"
#include "views/FeatureViews.h"
#include "views/results/ResultsChartPane.h"
#include "views/results/ResultsScreen.h"
#include "views/results/SidePanel.h"
#include "views/style/EmptyState.h"
#include "views/style/Theme.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// Shows the screen at the end of its constructor, with the treemap chosen beforehand, so each test
// begins with a visible chart. Anything that must exist before the screen is built, such as an
// installed panel maker, has to be set before this object is made.
struct ScreenFixture {
    ScreenFixture()
    {
        Theme::install();
        b.file("Movies/film.mov", 4000000);
        b.file("Movies/clip.mov", 1000000);
        b.file("Documents/notes/a.txt", 2000000);
        b.file("Documents/b.pdf", 500000);
        b.finish();
        state.setTree(b.tree, b.root);
        state.focus.set(b.root);
        state.chartStyle.set(ChartStyle::Treemap);
        screen.resize(1240, 800);
        screen.show();
        spinEvents(50);
    }
    TreeBuilder b{QStringLiteral("/home/u")};
    StateFakes fakes;
    AppState state{fakeServices(fakes)};
    ResultsScreen screen{state, nullptr};
};
}  // namespace

TEST(ResultsScreen, ChartFollowsStyleFocusAndHover)
{
    ScreenFixture f;
    auto* pane = f.screen.chartPane();
    ASSERT_NE(qobject_cast<TreemapView*>(pane->chart()), nullptr);

    f.state.chartStyle.set(ChartStyle::Circular);
    auto* sun = qobject_cast<SunburstView*>(pane->chart());
    ASSERT_NE(sun, nullptr);
    // Compares the layout object itself, which shows that the chart uses the one the state holds
    // and does not compute its own.
    EXPECT_EQ(sun->chartLayout(), f.state.layout(f.b.root));  // the state's cached layout

    FileNode* movies = f.b.find("Movies");
    f.state.zoom(movies);
    // The chart is fetched from the pane again after every style or focus change, because the pane
    // may have put another widget in its place.
    sun = qobject_cast<SunburstView*>(pane->chart());
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->focusNode(), movies);
    EXPECT_TRUE(pane->transitionRunning());
    // The transition is allowed to finish first, so the hover below reaches a chart at rest.
    ASSERT_TRUE(waitUntil([&] { return !pane->transitionRunning(); }, 20000));

    FileNode* film = f.b.find("Movies/film.mov");
    f.state.hovered.set(film);
    EXPECT_EQ(sun->hovered(), film);

    // Add-on colours arriving: the chart gets the recoloured layout.
    const auto before = sun->chartLayout();
    f.state.addons().mergeColors({{film, QColor(10, 20, 30)}});
    EXPECT_NE(sun->chartLayout(), before);
    EXPECT_EQ(sun->chartLayout()->colors.value(film), QColor(10, 20, 30));

    // Movies lies directly under the root, so one step up leads back to it.
    f.state.goUp();
    auto* back = qobject_cast<SunburstView*>(pane->chart());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->focusNode(), f.b.root);
}

TEST(ResultsScreen, PlaceholdersAreSwappedForTheRealViews)
{
    ScreenFixture f;
    ASSERT_NE(f.screen.findChild<QWidget*>(QStringLiteral("fileListPlaceholder")), nullptr);
    ASSERT_NE(f.screen.findChild<QWidget*>(QStringLiteral("trashBarPlaceholder")), nullptr);
    auto* list = new QLabel(QStringLiteral("list"));
    auto* bar = new QLabel(QStringLiteral("bar"));
    f.screen.setFileList(list);
    f.screen.setTrashBar(bar);
    spinEvents(20);
    // The list ends up somewhere inside the screen, so only its window is compared. The trash bar
    // must be a direct child of the screen.
    EXPECT_EQ(list->parentWidget()->window(), &f.screen);
    EXPECT_EQ(bar->parentWidget(), &f.screen);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(f.screen.windowTitle(), QStringLiteral("/home/u"));
}

TEST(ResultsScreen, SidePanelSwitchesTabsAndOffersAddonTabs)
{
    ScreenFixture f;
    f.state.panelTab.set(PanelTab::Shrink);
    spinEvents(10);
    QWidget* shrink = f.screen.sidePanel()->panel(PanelTab::Shrink);
    EXPECT_TRUE(shrink->isVisible());
    // Adding a tab from an add-on is what makes the Addons tab available. The test checks that it
    // is offered before selecting it.
    f.state.addons().addTab(AddonTab{QStringLiteral("a:k"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("Mine"), {}, {}});
    EXPECT_TRUE(f.state.panelTabs().contains(PanelTab::Addons));
    f.state.panelTab.set(PanelTab::Addons);
    spinEvents(10);
    EXPECT_TRUE(f.screen.sidePanel()->panel(PanelTab::Addons)->isVisible());
}

TEST(ResultsScreen, SidePanelTakesTheInstalledPanelsBeforeTheEmptyState)
{
    // A reference to the shared makers. They are filled before the fixture is built, because the
    // side panel asks for its panels while the screen is being made.
    auto& makers = FeatureViews::installed().sidePanels;
    QWidget* made = nullptr;
    makers[PanelTab::Shrink] = [&made](AppState&, QWidget* parent) {
        return made = new QLabel(QStringLiteral("shrink"), parent);
    };
    makers[PanelTab::Apps] = [](AppState&, QWidget*) -> QWidget* { return nullptr; };  // nothing after all
    ScreenFixture f;
    // Cleared as soon as the screen exists and before the first assertion can end the test.
    // Otherwise a later screen would call a lambda that writes to a local already gone.
    makers.clear();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(f.screen.sidePanel()->panel(PanelTab::Shrink), made);
    QWidget* apps = f.screen.sidePanel()->panel(PanelTab::Apps);
    ASSERT_NE(apps, nullptr);
    EXPECT_NE(qobject_cast<EmptyState*>(apps), nullptr);  // a null maker keeps the empty state
    f.state.panelTab.set(PanelTab::Shrink);
    spinEvents(10);
    EXPECT_TRUE(made->isVisible());
}
