/*
 * Checks the tour at three levels: the pure functions in `tour::` that place the hole and the card
 * and choose the texts, the AppState calls that show, advance and end it, and the overlay widget
 * that follows that state. The first tests need only numbers and enum values; the later ones build
 * an AppState on fakes and read the result back from `tourStep()`, `tourSeen()` and the widgets. A
 * tour can start only on the results screen, goes Map, Overview, Tabs, and counts as seen only
 * once it has ended.
 */
#include "views/tour/TourModel.h"
#include "views/tour/TourOverlay.h"

#include "model/state/AppStateTour.h"
#include "model/state/StateTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

TEST(TourModel, HoleIsGrownAndKeptInside)
{
    const QSizeF overlay(1000, 700);
    // The hole is the target grown by 4 on each side: 100 - 4 = 96, 200 + 8 = 208, 50 + 8 = 58.
    EXPECT_EQ(tour::hole(QRectF(100, 100, 200, 50), overlay), QRectF(96, 96, 208, 58));
    // Touching the edges: cut back to 3 inside.
    EXPECT_EQ(tour::hole(QRectF(0, 0, 1000, 700), overlay), QRectF(3, 3, 994, 694));
}

TEST(TourModel, CardPlacement)
{
    struct Case {
        const char* what;
        QRectF hole;
        QSizeF overlay;
        QPointF expected;
    };
    // The expected points fit a card of 300 by 170 with a gap and margin of 12. Centred below the
    // first hole: x = 400 - 150 = 250, y = 200 + 12 = 212. The exact fit ends at 530 + 170 = 700,
    // so below needs no margin under the card. Beside the hole the card starts 40 under its top,
    // but no lower than 700 - 170 - 12 = 518.
    const Case cases[] = {
        {"below, centred", {300, 100, 200, 100}, {1000, 700}, {250, 212}},
        {"below, held off the left edge", {0, 100, 100, 100}, {1000, 700}, {12, 212}},
        {"below, held off the right edge", {900, 100, 100, 100}, {1000, 700}, {688, 212}},
        {"exactly fits below", {300, 100, 200, 418}, {1000, 700}, {250, 530}},
        {"no room below: right", {100, 400, 200, 250}, {1000, 700}, {312, 440}},
        {"right, side y held above the bottom", {100, 600, 200, 60}, {1000, 700}, {312, 518}},
        {"no room right: left", {600, 100, 300, 500}, {1000, 700}, {288, 140}},
        {"no room anywhere: over the lower part", {100, 50, 800, 600}, {1000, 700}, {350, 468}},
        {"over the lower part, held at the top", {100, 3, 800, 150}, {1000, 160}, {350, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tour::cardOrigin(c.hole, c.overlay), c.expected);
    }
}

TEST(TourModel, TextsPerStep)
{
    struct Case {
        TourStep step;
        QString title, counter, primary;
        bool skip;
    };
    const Case cases[] = {
        {TourStep::Map, QStringLiteral("This is your disk"), QStringLiteral("1 of 3"), QStringLiteral("Next"), true},
        {TourStep::Overview, QStringLiteral("Start here"), QStringLiteral("2 of 3"), QStringLiteral("Next"), true},
        {TourStep::Tabs, QStringLiteral("You decide what goes"), QStringLiteral("3 of 3"), QStringLiteral("Got it"),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tour::stepText(c.step).title, c.title);
        EXPECT_EQ(tour::counter(c.step), c.counter);
        EXPECT_EQ(tour::primaryTitle(c.step), c.primary);
        EXPECT_EQ(tour::showsSkip(c.step), c.skip);
    }
    EXPECT_EQ(tour::stepFromRaw(2), TourStep::Tabs);
    // Raw values outside the steps give an empty optional, on both sides of the range.
    EXPECT_FALSE(tour::stepFromRaw(3).has_value());
    EXPECT_FALSE(tour::stepFromRaw(-1).has_value());
}

TEST(TourState, ShowAdvanceEnd)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    showTour(state);  // start screen: nothing
    EXPECT_FALSE(state.tourStep().has_value());
    // Advancing while no tour is running must not mark it as seen.
    advanceTour(state);
    EXPECT_FALSE(tourSeen());

    state.phase.set(Phase::Results);
    // Starts from another tab, to prove that showing the tour brings Glance to the front.
    state.panelTab.set(PanelTab::Shrink);
    showTour(state);
    EXPECT_EQ(state.tourStep(), TourStep::Map);
    EXPECT_EQ(state.panelTab(), PanelTab::Glance);
    advanceTour(state);
    advanceTour(state);
    EXPECT_EQ(state.tourStep(), TourStep::Tabs);
    // Reaching the last step is not enough; only ending the tour records it.
    EXPECT_FALSE(tourSeen());
    showTour(state);  // starts again
    EXPECT_EQ(state.tourStep(), TourStep::Map);
    endTour(state);
    EXPECT_FALSE(state.tourStep().has_value());
    EXPECT_TRUE(tourSeen());
}

TEST(TourOverlay, FollowsStepsAndTargets)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    state.phase.set(Phase::Results);
    QWidget screen;
    screen.resize(1000, 700);
    auto* chart = new QWidget(&screen);
    chart->setGeometry(300, 40, 600, 600);
    auto* tabsEarly = new QWidget(&screen);
    tabsEarly->setGeometry(0, 0, 10, 10);
    auto* tabs = new QWidget(&screen);
    tabs->setGeometry(10, 10, 280, 30);
    markTourTarget(chart, TourStep::Map);
    // Had this one won, the hole would be (3, 3, 11, 11) instead of the one expected below.
    markTourTarget(tabsEarly, TourStep::Tabs);
    markTourTarget(tabs, TourStep::Tabs);  // marked later: wins
    auto* overlay = new TourOverlay(state, &screen);
    // A child widget reports itself visible only while its parent is shown, so without this the
    // visibility checks would fail whatever the overlay does.
    screen.show();
    EXPECT_FALSE(overlay->isVisible());

    showTour(state);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->holeRect(), QRectF(296, 36, 608, 608));
    EXPECT_EQ(overlay->counterText(), QStringLiteral("1 of 3"));

    // Clicks on the screen below are swallowed.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(100, 600));
    EXPECT_EQ(state.tourStep(), TourStep::Map);

    overlay->primaryButton()->click();
    EXPECT_EQ(state.tourStep(), TourStep::Overview);
    EXPECT_FALSE(overlay->isVisible());  // nothing marked for this step

    // The hidden overlay must come back by itself once a step with a target is reached.
    advanceTour(state);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->holeRect(), QRectF(6, 6, 288, 38));
    EXPECT_FALSE(overlay->skipButton()->isVisible());
    EXPECT_EQ(overlay->primaryButton()->text(), QStringLiteral("Got it"));
    // On the last step the same button ends the tour, which also marks it as seen.
    overlay->primaryButton()->click();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(tourSeen());
}
