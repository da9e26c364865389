// Start-up work held until the window's first paint: held work runs once, in
// the order it came, later work runs at once; a window releases it after its
// whole first paint, or through the fallback when it never paints, and not at
// all once it has gone.
#include "app/StartupDeferral.h"

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace korvane;

TEST(StartupDeferral, HeldWorkRunsOnceInOrderAndLaterWorkAtOnce)
{
    StartupDeferral deferral;
    QStringList ran;
    deferral.run([&] { ran << "first"; });
    deferral.run([&] { ran << "second"; });
    EXPECT_TRUE(ran.isEmpty());

    deferral.release();
    EXPECT_EQ(ran, (QStringList{"first", "second"}));
    deferral.release();
    EXPECT_EQ(ran.size(), 2);

    deferral.run([&] { ran << "later"; });
    EXPECT_EQ(ran, (QStringList{"first", "second", "later"}));
}

TEST(StartupDeferral, AWindowReleasesAfterItsWholeFirstPaint)
{
    // Painted here: a child's paint comes after the window's own, so a
    // release made during the window's paint event would miss it.
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                seen = true;
            return false;
        }
    } childPainted;
    StartupDeferral deferral;
    bool ran = false;
    bool childPaintedFirst = false;
    deferral.run([&] {
        ran = true;
        childPaintedFirst = childPainted.seen;
    });
    QWidget window;
    window.resize(200, 100);
    auto* child = new QWidget(&window);
    child->setGeometry(10, 10, 50, 50);
    child->installEventFilter(&childPainted);
    // A long fallback: only the paint may release it here.
    deferral.releaseAfterFirstPaint(window, 60'000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);  // not shown, not painted

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10'000));
    EXPECT_TRUE(childPaintedFirst);
}

TEST(StartupDeferral, AWindowThatNeverPaintsReleasesThroughTheFallback)
{
    StartupDeferral deferral;
    bool ran = false;
    deferral.run([&] { ran = true; });
    QWidget window;  // never shown
    deferral.releaseAfterFirstPaint(window, 0);
    EXPECT_FALSE(ran);  // from the event loop, not at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10'000));
}

TEST(StartupDeferral, AWindowGoneBeforeItPaintedLeavesTheWorkHeld)
{
    StartupDeferral deferral;
    bool ran = false;
    deferral.run([&] { ran = true; });
    {
        QWidget window;
        deferral.releaseAfterFirstPaint(window, 0);
    }
    // The fallback went with the window: its call, due now, never comes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran);
    deferral.release();
    EXPECT_TRUE(ran);
}
