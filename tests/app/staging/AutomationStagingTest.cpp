// The automation mode's window staging on a real X server (run by ctest under
// xvfb-run; skipped on other platforms, whose window frames differ):
// parking and its follow-up, present and stage with "korvane-present.txt",
// and what a snapshot captures.
#include "app/AutomationWindows.h"
#include "model/automation/AutomationFiles.h"
#include "model/automation/AutomationForms.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"
#include "views/style/Popover.h"
#include "views/style/Sheet.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace korvane;

namespace {

// GTEST_SKIP in SetUp keeps the test body from running, so the exact frame positions below are
// compared only under the xcb platform.
class AutomationStaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on an X server (ctest's automation_staging_xvfb)";
    }
};

// The caller owns the window. A shown one comes back only after the wait for its exposure, and a
// wait that runs out after 20 seconds is recorded as a failure while the window is still returned.
// The title matters: the hooks and the snapshot requests below find their window by it.
std::unique_ptr<QWidget> titledWindow(const QString& title, QSize size, bool shown = true)
{
    auto w = std::make_unique<QWidget>();
    w->setWindowTitle(title);
    w->resize(size);
    if (shown) {
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), 20000));
    }
    return w;
}

// Measured on the frame, since a window manager's border would shift the left edge of the
// contents.
int leftEdge(const QWidget& w) { return w.frameGeometry().left(); }

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Polls with the event loop running, 50 ms a step: 400 steps are about 20 seconds. The condition
// is asked once more after the loop, so one that comes true during the last wait still counts.
bool waitFor(const std::function<bool()>& done, int steps = 400)
{
    for (int i = 0; i < steps && !done(); ++i)
        QTest::qWait(50);
    return done();
}

}  // namespace

TEST_F(AutomationStaging, ParkSendsWindowsAwayAndKeepsThemAwayForAFewSeconds)
{
    auto back = titledWindow(QStringLiteral("Back"), {400, 300});
    auto left = titledWindow(QStringLiteral("Left"), {400, 300});
    auto hidden = titledWindow(QStringLiteral("Hidden"), {400, 300}, false);
    // Parking takes in the hidden window too, and gives all three the same size whatever they had
    // before.
    automationWindowHooks().park();
    for (QWidget* w : {back.get(), left.get(), hidden.get()}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_EQ(leftEdge(*w), -6000);
        EXPECT_EQ(w->size(), QSize(1240, 800));
    }
    // Moved back within the follow-up: -4000 is on its way back and is parked
    // again; -5500 counts as parked and stays.
    back->move(-4000, 0);
    left->move(-5500, 0);
    EXPECT_TRUE(waitFor([&] { return leftEdge(*back) == -6000; })) << leftEdge(*back);
    // Past the last pass: the follow-up's timer is gone.
    ASSERT_TRUE(waitFor([] {
        // The follow-up's timer is known only by being a direct child of the application with an
        // interval of 150 ms. If either changes in the code under test, this wait ends at once and
        // the checks below run while the follow-up may still be moving windows.
        for (QTimer* t : qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (t->interval() == 150)
                return false;
        return true;
    }, 300));
    EXPECT_EQ(leftEdge(*left), -5500);
    // After the follow-up nothing moves them any more.
    back->move(-4000, 0);
    // More than two periods of the 150 ms timer, so a follow-up that was still running would have
    // had time to park the window again.
    QTest::qWait(400);
    EXPECT_EQ(leftEdge(*back), -4000);
}

TEST_F(AutomationStaging, PresentAndStageWriteWhereTheWindowIs)
{
    auto main = titledWindow(QStringLiteral("Korvane"), {500, 400});
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect visible = screen->availableGeometry();
    // Both hooks put the window 40 pixels in from the corner of the free area: with a free area
    // starting at (0, 0) that is the rectangle at (40, 40), 1240 by 800.
    const QString placed = automation::printedRect(QRect(visible.left() + 40, visible.top() + 40, 1240, 800));
    const QString file = automation::stateFilePath(QStringLiteral("present"));

    automationWindowHooks().present();
    // Qt hides a widget when its window flags change, so the window has to be shown and exposed
    // anew after the hook.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), 20000));
    EXPECT_TRUE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(readAll(file), QStringLiteral("frame=") + placed + QStringLiteral(" screen=")
                                 + automation::printedRect(screen->geometry()) + QStringLiteral(" visible=")
                                 + automation::printedRect(visible));

    automationWindowHooks().stage();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), 20000));
    EXPECT_FALSE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(leftEdge(*main), visible.left() + 40);
    // The whole text is compared, so the earlier line must have been replaced and not added to.
    // The id is read only now, because changing the flags can give the widget a new native window.
    EXPECT_EQ(readAll(file), QStringLiteral("frame=") + placed + QStringLiteral(" screen=")
                                 + automation::printedRect(screen->geometry()) + QStringLiteral(" id=")
                                 + QString::number(quint64(main->winId())));
}

TEST_F(AutomationStaging, SnapshotTakesTheSheetOverAPopoverOverTheWindow)
{
    Theme::install();
    const QString dir = test::makeTempDir(QStringLiteral("snapshots"));
    auto main = titledWindow(QStringLiteral("Korvane"), {640, 480});
    auto other = titledWindow(QStringLiteral("Other"), {500, 380});

    // The sheet, the popover and the two windows are asked for at 420, 260, 640 and 500, all
    // different, so that a width names one of them.
    Sheet sheet(main.get(), 420);
    sheet.body()->addWidget(new QLabel(QStringLiteral("A sheet")));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, 20000));
    Popover popover(other.get());
    popover.setPopoverWidth(260);
    popover.setContent(new QLabel(QStringLiteral("A popover")));
    popover.showAt(QRect(other->mapToGlobal(QPoint(20, 20)), QSize(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover, 20000));

    // The picture's width tells which window was captured.
    const auto widthOf = [&](const QString& request, const QString& path) {
        // Without this, a snapshot that wrote nothing would be measured on the picture before it;
        // now it gives a null image of width 0.
        QFile::remove(path);
        automationwindows::snapshot(request);
        return QImage(path).width();
    };
    const QString png = dir + QStringLiteral("/shot.png");
    // Widget sizes are in logical pixels and the picture is in device pixels: at a ratio of 2, a
    // width of 640 becomes 1280.
    const auto pixels = [](const QWidget& w) { return int(w.width() * w.devicePixelRatioF()); };
    // The sheet wins although the popover was shown after it.
    EXPECT_EQ(widthOf(png, png), pixels(sheet));
    sheet.hide();
    // The popover belongs to the other window and is still taken, though the request names this
    // one. The title decides only once both the sheet and the popover are hidden.
    EXPECT_EQ(widthOf(QStringLiteral("Korvane|") + png, png), pixels(popover));
    popover.hide();
    EXPECT_EQ(widthOf(QStringLiteral("Korvane|") + png, png), pixels(*main));
    EXPECT_EQ(widthOf(QStringLiteral("Other|") + png, png), pixels(*other));
}

TEST_F(AutomationStaging, UnknownTitleWritesTheWindowListInstead)
{
    const QString dir = test::makeTempDir(QStringLiteral("snapshots"));
    auto main = titledWindow(QStringLiteral("Korvane"), {640, 480});
    auto hidden = titledWindow(QStringLiteral("Put away"), {300, 200}, false);
    main->move(10, 20);
    const QString png = dir + QStringLiteral("/none.png");

    automationwindows::snapshot(QStringLiteral("Put away|") + png);  // hidden: not a target
    EXPECT_FALSE(QFile::exists(png));
    // The list goes beside the picture that was asked for, as none.png.txt. Single lines are
    // looked up, so the order of the windows and any further ones do not matter.
    const QStringList lines = readAll(png + QStringLiteral(".txt")).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Korvane visible=true titled=true frame=")
                               + automation::printedRect(main->frameGeometry())))
        << lines.join(QLatin1Char('\n')).toStdString();
    // A hidden window cannot be captured, but it is listed with visible=false.
    EXPECT_TRUE(lines.contains(QStringLiteral("Put away visible=false titled=true frame=")
                               + automation::printedRect(hidden->frameGeometry())));

    // A folder that does not exist: nothing written, nothing thrown.
    automationwindows::snapshot(dir + QStringLiteral("/missing/shot.png"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/missing")));
}

TEST_F(AutomationStaging, GphotosShowCentresTheLibraryWindowAndBringsItForward)
{
    auto main = titledWindow(QStringLiteral("Korvane"), {500, 400});
    main->move(30, 30);
    // Nothing to do without a window of that title.
    automationWindowHooks().showGooglePhotos();
    // The unchanged size shows that the main window is not taken in place of the one that is
    // missing.
    EXPECT_EQ(main->size(), QSize(500, 400));

    auto photos = titledWindow(QStringLiteral("Google Photos"), {300, 200}, false);
    automationWindowHooks().showGooglePhotos();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(photos.get(), 20000));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect free = screen->availableGeometry();
    // Half of 1000 by 760 is taken off the middle of the free area. On a free area of 1920 by 1080
    // at (0, 0) the corner is 960 - 500 = 460 and 540 - 380 = 160.
    const QPoint corner(free.x() + free.width() / 2 - 500, free.y() + free.height() / 2 - 380);
    // Polled, because under X11 a window can be exposed before its final position has been
    // reported.
    EXPECT_TRUE(waitFor([&] { return photos->frameGeometry().topLeft() == corner; }, 400))
        << automation::printedRect(photos->frameGeometry()).toStdString();
    EXPECT_EQ(photos->size(), QSize(1000, 760));
    EXPECT_EQ(main->size(), QSize(500, 400));
}
