// The main window: the screen follows the phase, menu items follow their
// conditions ("Rescan" also waits for cleaning runs and jobs), the window's
// size limits and remembered geometry.
#include "app/RealServices.h"
#include "model/state/AppState.h"
#include "model/state/StateSettings.h"
#include "views/results/FileListView.h"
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
#include <gtest/gtest.h>

using namespace korvane;

namespace {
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
    Facts start;
    EXPECT_FALSE(MenuRules::rescan(start));  // no last scan yet
    EXPECT_FALSE(MenuRules::backToDisks(start));
    EXPECT_FALSE(MenuRules::searchByName(start));
    EXPECT_FALSE(MenuRules::upOneLevel(start));

    Facts scanning{Phase::Scanning, true};
    EXPECT_FALSE(MenuRules::rescan(scanning));
    EXPECT_TRUE(MenuRules::backToDisks(scanning));

    Facts results{Phase::Results, true};
    EXPECT_TRUE(MenuRules::rescan(results));
    EXPECT_TRUE(MenuRules::searchByName(results));
    EXPECT_TRUE(MenuRules::showTour(results));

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
    AppState app(quietServices());
    MainWindow window(app);
    EXPECT_EQ(window.currentScreen(), window.startView());
    EXPECT_FALSE(window.action("Rescan")->isEnabled());
    EXPECT_FALSE(window.action("Back to Disks")->isEnabled());
    EXPECT_FALSE(window.action(QStringLiteral("Check for Updates\u2026"))->isEnabled());

    app.phase.set(Phase::Scanning);
    EXPECT_EQ(window.currentScreen(), window.scanningView());
    EXPECT_TRUE(window.action("Back to Disks")->isEnabled());

    app.lastScan.set(ScanConfig{"/tmp", "tmp", std::nullopt, std::nullopt});
    app.phase.set(Phase::Results);
    EXPECT_EQ(window.currentScreen(), window.resultsView());
    EXPECT_TRUE(window.action("Rescan")->isEnabled());
    app.cleaning.set(true);
    EXPECT_FALSE(window.action("Rescan")->isEnabled());
    app.cleaning.set(false);

    // "Back to Disks" returns to the start screen through the state.
    window.action("Back to Disks")->trigger();
    EXPECT_EQ(app.phase(), Phase::Start);
    EXPECT_EQ(window.currentScreen(), window.startView());
}

TEST(MainWindow, MinimumSizeAndRememberedGeometry)
{
    AppState app(quietServices());
    {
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
    StateSettings::saveJson(QStringLiteral("tourSeen"), QJsonValue(true));  // the tour would take the keys
    AppState app(quietServices());
    MainWindow window(app);
    window.show();
    QApplication::setActiveWindow(&window);
    app.scanFolder(dir);
    ASSERT_EQ(window.currentScreen(), window.scanningView());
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
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
        EXPECT_EQ(app.phase(), Phase::Results) << key;
    }
}
