// The main window: the screen follows the phase, menu items follow their
// conditions ("Rescan" also waits for cleaning runs and jobs), the window's
// size limits and remembered geometry.
#include "app/RealServices.h"
#include "model/state/AppState.h"
#include "model/state/StateSettings.h"
#include "model/trash/TrashItem.h"
#include "model/trash/TrashState.h"
#include "views/results/FileListView.h"
#include "views/results/ResultsScreen.h"
#include "views/results/TrashBar.h"
#include "views/shell/MainWindow.h"
#include "views/shell/MainWindowMenus.h"
#include "views/start/ScanningView.h"
#include "views/start/StartView.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QTest>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonValue>
#include <QThread>
#include <QBackingStore>
#include <QImage>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
// The real services with three changes, returned by value so that a test's AppState starts from a
// fresh set: no volumes are listed, whatever disks the machine has, the eviction loop stays off,
// and the arguments hold just the program name.
StateServices quietServices()
{
    StateServices s = realServices();
    s.listVolumes = [] { return QList<VolumeInfo>{}; };
    s.runEvictionLoop = false;
    s.arguments = {"korvane"};
    return s;
}
}  // namespace

TEST(MenuRules, EnablingConditions)
{
    using MenuRules::Facts;
    // Facts left at their defaults describe the app as it starts, and the four rules asked here
    // all refuse it.
    Facts start;
    EXPECT_FALSE(MenuRules::rescan(start));  // no last scan yet
    EXPECT_FALSE(MenuRules::backToDisks(start));
    EXPECT_FALSE(MenuRules::searchByName(start));
    EXPECT_FALSE(MenuRules::upOneLevel(start));

    // The last scan is already on record here, so Rescan is refused because of the phase and not
    // for want of something to scan again.
    Facts scanning{Phase::Scanning, true};
    EXPECT_FALSE(MenuRules::rescan(scanning));
    EXPECT_TRUE(MenuRules::backToDisks(scanning));

    Facts results{Phase::Results, true};
    EXPECT_TRUE(MenuRules::rescan(results));
    EXPECT_TRUE(MenuRules::searchByName(results));
    EXPECT_TRUE(MenuRules::showTour(results));

    // The cases from here on copy the allowed Results facts and turn on one flag, so a changed
    // answer can come from that flag alone.
    Facts tour = results;
    tour.tourShowing = true;
    EXPECT_FALSE(MenuRules::rescan(tour));
    EXPECT_FALSE(MenuRules::searchByName(tour));
    EXPECT_TRUE(MenuRules::showTour(tour));

    // Same guard as "Scan Again": not during a clean or a running job.
    Facts cleaning = results;
    cleaning.cleaning = true;
    EXPECT_FALSE(MenuRules::rescan(cleaning));
    Facts job = results;
    job.jobRunning = true;
    EXPECT_FALSE(MenuRules::rescan(job));
}

TEST(MainWindow, ShowsTheScreenOfThePhaseAndFollowsIt)
{
    // Declared before the window, so it is destroyed after it; the same order matters wherever a
    // window is built on a state.
    AppState app(quietServices());
    MainWindow window(app);
    EXPECT_EQ(window.currentScreen(), window.startView());
    EXPECT_FALSE(window.action("Rescan")->isEnabled());
    EXPECT_FALSE(window.action("Back to Disks")->isEnabled());
    EXPECT_FALSE(window.action(QStringLiteral("Check for Updates\u2026"))->isEnabled());

    // The phase is set by hand, with no scan running, and checked without processing events: the
    // window has to follow within the call to set.
    app.phase.set(Phase::Scanning);
    EXPECT_EQ(window.currentScreen(), window.scanningView());
    EXPECT_TRUE(window.action("Back to Disks")->isEnabled());

    // Rescan needs a last scan as well as the Results phase, and a phase set by hand records none.
    app.lastScan.set(ScanConfig{"/tmp", "tmp", std::nullopt, std::nullopt});
    app.phase.set(Phase::Results);
    EXPECT_EQ(window.currentScreen(), window.resultsView());
    EXPECT_TRUE(window.action("Rescan")->isEnabled());
    app.trash().cleaning.set(true);
    EXPECT_FALSE(window.action("Rescan")->isEnabled());
    app.trash().cleaning.set(false);

    // "Back to Disks" returns to the start screen through the state.
    window.action("Back to Disks")->trigger();
    EXPECT_EQ(app.phase(), Phase::Start);
    EXPECT_EQ(window.currentScreen(), window.startView());
}

TEST(MainWindow, TheScanningAndResultsScreensAreMadeAfterTheFirstPaint)
{
    AppState app(quietServices());
    MainWindow window(app);
    // Running the event loop on a window that has not been shown must not make the two screens;
    // they wait for a paint, not for the next idle moment.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.findChild<ResultsScreen*>(), nullptr);
    EXPECT_EQ(window.findChild<ScanningView*>(), nullptr);

    window.show();
    // The screens come some time after show() returns, so the wait runs the event loop for up to
    // 10 seconds until one is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<ResultsScreen*>() != nullptr; }, 10'000));
    EXPECT_NE(window.findChild<ScanningView*>(), nullptr);
    EXPECT_EQ(window.currentScreen(), window.startView());
    // Made once: later paints make no more.
    window.repaint();
    // Runs whatever the extra paint may have queued, so that a second set of screens would exist
    // by the time they are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.findChildren<ResultsScreen*>().size(), 1);
    EXPECT_EQ(window.findChildren<ScanningView*>().size(), 1);
}

TEST(MainWindow, OpenedAtOnceItsDrawingMemoryIsReadyBeforeTheScreensAndKeptForTheFirstPaint)
{
    AppState app(quietServices());
    MainWindow window(app, nullptr, MainWindow::Opening::AtOnce);
    QBackingStore* store = window.backingStore();
    ASSERT_NE(store, nullptr);
    // The sizes have to agree, since a store of another size would get new memory at the first
    // paint.
    EXPECT_EQ(store->size(), window.size());
    ASSERT_NE(store->paintDevice(), nullptr);
    // The cast to QImage below is valid only for an image device, so the test stops here on
    // another kind.
    ASSERT_EQ(store->paintDevice()->devType(), int(QInternal::Image));
    // constBits() does not detach the image as bits() could, so this is the address of the store's
    // own pixels.
    const uchar* readied = static_cast<const QImage*>(store->paintDevice())->constBits();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    // The memory made ready is the memory painted: not made again at another
    // size. (That a worker maps it is platform::MemoryPrefault's own test.)
    EXPECT_EQ(window.backingStore(), store);
    // The same store can still swap its pixels for new ones, so their address is compared too.
    EXPECT_EQ(static_cast<const QImage*>(store->paintDevice())->constBits(), readied);

    // Made for later (a test, a report run), it makes no native window yet.
    MainWindow later(app);
    // Reads the flag Qt sets once a widget has its native window; asking for winId() would create
    // the window and spoil the check.
    EXPECT_FALSE(later.testAttribute(Qt::WA_WState_Created));
}

TEST(MainWindow, MinimumSizeAndRememberedGeometry)
{
    AppState app(quietServices());
    {
        // The inner scope destroys this window before the next one is built, so the second can
        // learn the size only from what was remembered. The default size below also requires that
        // no geometry is remembered yet.
        MainWindow window(app);
        EXPECT_EQ(window.size(), MainWindow::defaultSize());
        window.show();
        window.resize(400, 300);
        // The window's own minimum, menu bar included: 960 × 640 exactly.
        EXPECT_EQ(window.minimumSize(), QSize(960, 640));
        EXPECT_EQ(window.size(), QSize(960, 640));
        window.resize(1100, 700);
        window.close();
    }
    MainWindow again(app);
    EXPECT_EQ(again.size(), QSize(1100, 700));
}

TEST(MainWindow, ScanningAFolderReachesTheResults)
{
    const QString dir = test::makeTempDir("scan");
    test::writeFileOfSize(dir + "/a/one.bin", 4096);
    test::writeFileOfSize(dir + "/b/two.bin", 8192);
    AppState app(quietServices());
    MainWindow window(app);
    app.scanFolder(dir);
    EXPECT_EQ(window.currentScreen(), window.scanningView());
    // Gives up after 6000 rounds of at least 5 ms, so no sooner than 30 seconds; the assertion
    // after the loop tells a finished scan from a timeout.
    for (int i = 0; i < 6000 && app.phase() != Phase::Results; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_EQ(app.phase(), Phase::Results);
    EXPECT_EQ(window.currentScreen(), window.resultsView());
    ASSERT_NE(app.root(), nullptr);
    EXPECT_TRUE(window.action("Rescan")->isEnabled());
    // The window is named after what was scanned, and again "Korvane" on the disks.
    EXPECT_EQ(window.windowTitle(), QFileInfo(dir).fileName());
    app.backToStart();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Korvane"));
}

TEST(MainWindow, KeysPressedRightAfterAScanKeepTheResults)
{
    // The scan's mini game took Space a moment earlier; when the results
    // open, the focus is on their content, so neither Space nor Return
    // goes back to the disks or starts a new scan.
    const QString dir = test::makeTempDir("keys");
    test::writeFileOfSize(dir + "/a/one.bin", 4096);
    test::writeFileOfSize(dir + "/b/two.bin", 8192);
    // Saved before the AppState is built, so the value is in place however early it is read.
    StateSettings::saveJson(QStringLiteral("tourSeen"), QJsonValue(true));  // the tour would take the keys
    AppState app(quietServices());
    MainWindow window(app);
    window.show();
    // Qt reports a focus widget only within the active window, so the focus checks below depend on
    // this.
    QApplication::setActiveWindow(&window);
    app.scanFolder(dir);
    ASSERT_EQ(window.currentScreen(), window.scanningView());
    // Focus starts inside the screen that is about to be replaced. It may land on a child through
    // a focus proxy, hence the two accepted answers below.
    window.scanningView()->setFocus();
    QWidget* scanningFocus = QApplication::focusWidget();
    ASSERT_NE(scanningFocus, nullptr);
    ASSERT_TRUE(window.scanningView()->isAncestorOf(scanningFocus) || scanningFocus == window.scanningView());
    for (int i = 0; i < 6000 && app.phase() != Phase::Results; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_EQ(app.phase(), Phase::Results);

    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    auto* fileList = window.resultsView()->findChild<FileListView*>();
    ASSERT_NE(fileList, nullptr);
    EXPECT_EQ(focus, fileList->list()) << focus->metaObject()->className() << " "
                                       << qPrintable(focus->accessibleName() + focus->property("text").toString());
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Space, Qt::Key_Return}) {
        // The focus widget is looked up again for each key, because the key before may have moved
        // it.
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
        EXPECT_EQ(app.phase(), Phase::Results) << key;
    }
}

// At the 960 × 640 minimum the results keep their Trash bar whole at the
// window's bottom.
TEST(MainWindow, ResultsAtTheMinimumKeepTheTrashBarWhole)
{
    const QString dir = test::makeTempDir("smallest");
    test::writeFileOfSize(dir + "/a/one.bin", 4096);
    StateSettings::saveJson(QStringLiteral("tourSeen"), QJsonValue(true));
    AppState app(quietServices());
    MainWindow window(app);
    window.show();
    window.resize(960, 640);
    app.scanFolder(dir);
    for (int i = 0; i < 6000 && app.phase() != Phase::Results; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_EQ(app.phase(), Phase::Results);
    TreeHandle trashTree = ScanTree::create();
    TrashItem item;
    item.url = QUrl::fromLocalFile(QStringLiteral("/trash/files/old-installer.iso"));
    item.node = trashTree->makeNode(QStringLiteral("old-installer.iso"), 900'000'000, false, 0);
    item.added = QDateTime::currentDateTimeUtc();
    item.tree = trashTree;
    // The item goes straight into the state, with no file moved, to give the Trash bar something
    // to show.
    app.trash().trashItems.set({item});
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // If the bar had made the window grow, the checks below would no longer be about the minimum
    // size.
    ASSERT_EQ(window.size(), QSize(960, 640));
    auto* bar = window.resultsView()->findChild<TrashBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    // Tabs can differ in the height they ask for, so the bar is measured again under each one
    // after the layout has had time to settle.
    for (const PanelTab tab : app.panelTabs()) {
        app.panelTab.set(tab);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QRect inWindow(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        // QRect::bottom() is top + height - 1: a bar 40 high at y = 600 in a window 640 high ends
        // at 639, which is just inside.
        EXPECT_LE(inWindow.bottom(), window.height() - 1) << int(tab);
        // A bar squeezed flat would pass the check above, so its height is held to its own minimum
        // as well.
        EXPECT_GE(bar->height(), bar->minimumSizeHint().height()) << int(tab);
    }
}
