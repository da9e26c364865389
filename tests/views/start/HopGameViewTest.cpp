/*
 * Sends Qt key, mouse, show and hide events to the game's widget and checks their effect on the
 * HopGame behind it. Tests pass the game in by reference and read its state directly, since the
 * view turns input into presses and visibility into stepping or pausing. Focus tests first wait
 * for the window to be exposed, then activate it, because a widget gets keyboard focus only in an
 * active window.
 */
#include "views/start/HopGameView.h"

#include "platform/AppPaths.h"
#include "views/start/HopGame.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using State = HopGame::State;

namespace {

class HopGameViewTest : public ::testing::Test {
protected:
    // As a fixture member the game outlives the views the tests build around it.
    HopGame game{AppPaths::userDefaultsFile(), [] { return 0.5; }};
};

}  // namespace

TEST_F(HopGameViewTest, SpaceAndUpArrowPressIncludingKeyRepeat)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Up}) {
        // A fresh game for each key, otherwise the second pass would start out running and the
        // state check would prove nothing.
        HopGame g(AppPaths::userDefaultsFile());
        HopGameView view(g, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&view, &down);
        EXPECT_TRUE(down.isAccepted()) << "the key press is consumed";
        EXPECT_EQ(g.state, State::running) << key;
        EXPECT_EQ(g.vy, 640);

        // A held key keeps pressing: on the ground it jumps again.
        g.vy = 0;
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), /*autorep*/ true);
        QApplication::sendEvent(&view, &repeat);
        EXPECT_EQ(g.vy, 640) << key;
    }
}

TEST_F(HopGameViewTest, OtherKeysAndButtonsDoNothing)
{
    HopGameView view(game, nullptr);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&view, &other);
    // Qt creates key events accepted, so false means the view declined this one and a parent
    // widget could still handle it.
    EXPECT_FALSE(other.isAccepted());
    QTest::mouseClick(&view, Qt::RightButton);
    EXPECT_EQ(game.state, State::idle);
}

TEST_F(HopGameViewTest, ClickPressesAndTakesFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QWidget(&window);
    before->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(before);
    auto* view = new HopGameView(game, &window);
    layout->addWidget(view);
    window.resize(560, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    QApplication::setActiveWindow(&window);
    // Focus is parked on the sibling first, so that only the click can bring it to the view.
    before->setFocus();
    ASSERT_FALSE(view->hasFocus());

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 70));
    EXPECT_EQ(game.state, State::running);
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(HopGameViewTest, HopNotificationPresses)
{
    HopGameView view(game, nullptr);
    view.onNotification(InAppEvent::CloudGuide);
    EXPECT_EQ(game.state, State::idle);
    view.onNotification(*inAppEventFromRaw("korvane.hop"));  // the automation mode's name
    EXPECT_EQ(game.state, State::running);
}

TEST_F(HopGameViewTest, ShownItStepsAndHasFocusHiddenItPauses)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new HopGameView(game, &window);
    layout->addWidget(view);
    window.resize(560, 200);
    EXPECT_EQ(view->height(), 140);
    EXPECT_EQ(view->accessibleName(), "Mini game: hop over junk");

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 20000)) << "Space works without a click";

    game.press();
    // Frames keep coming: the game clock advances on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return game.time > 0.05; }, 20000));
    EXPECT_GT(game.distance, 0);

    // A point is 12 units of distance, so 480 units score 40, the record expected once hiding
    // pauses the game.
    game.distance = 40 * 12;
    view->hide();
    EXPECT_EQ(game.state, State::paused);
    EXPECT_FALSE(game.last.has_value());
    EXPECT_EQ(game.best, 40) << "the record is kept when the game goes away";
    // A second game reads the settings file afresh, which shows that the record was stored and not
    // just held in memory.
    EXPECT_EQ(HopGame(AppPaths::userDefaultsFile()).best, 40);

    const double time = game.time;
    QTest::qWait(100);
    EXPECT_EQ(game.time, time) << "a hidden game is not stepped";
}

TEST(HopGameShared, OneGameForTheProcess)
{
    EXPECT_EQ(&HopGame::shared(), &HopGame::shared());
    // Built without a game, the view falls back to the shared one.
    HopGameView view;
    EXPECT_EQ(&view.game(), &HopGame::shared());
}
