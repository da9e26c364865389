// The main window's application-wide part: each sheet follows its state
// value and writes it back when it closes, the add-on and compare sheets
// come from installed factories (or clear their request when there is
// none), the "Add-ons" and "Google Photos" windows exist once each, "Show
// Tour" starts the tour, and vanished files are pruned only while the
// application is active and nothing else works on the tree.
#include "app/RealServices.h"
#include "model/addons/AddonHost.h"
#include "views/results/ResultsScreen.h"
#include "model/jobs/Job.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "model/state/StateSettings.h"
#include "model/trash/TrashState.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/feedback/FeedbackModel.h"
#include "views/results/AfterCleanupSheet.h"
#include "views/shell/MainWindow.h"
#include "views/FeatureViews.h"
#include "views/shell/SingleWindow.h"
#include "views/style/EmptyState.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace korvane;
using Kind = MainWindow::SheetKind;

namespace {

struct MainWindowSheets : ::testing::Test {
    bool active = true;
    std::unique_ptr<AppState> app;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        StateServices s = realServices();
        s.listVolumes = [] { return QList<VolumeInfo>{}; };
        s.scanTrash = [] { return std::optional<QList<TrashItem>>(QList<TrashItem>{}); };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        s.appIsActive = [this] { return active; };
        app = std::make_unique<AppState>(s);
        window = std::make_unique<MainWindow>(*app);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        app.reset();
        FeatureViews::installed() = {};
    }
};

CleanResult result(int64_t freed)
{
    CleanResult r;
    r.freed = freed;
    r.errors = {QStringLiteral("“Cache” is in use.")};  // keeps the usefulness question away
    return r;
}

// Made by the fake factories below; records what they were given.
struct Made {
    QList<QDialog*> sheets;
    QStringList titles;
};

}  // namespace

TEST_F(MainWindowSheets, EachFlagSheetOpensWithItsValueAndWritesItBackWhenClosed)
{
    struct Case {
        Kind kind;
        StateValue<bool>& (*flag)(AppState&);
    } cases[] = {
        {Kind::Feedback, [](AppState& a) -> StateValue<bool>& { return a.showFeedback; }},
        {Kind::History, [](AppState& a) -> StateValue<bool>& { return a.trash().showHistory; }},
        {Kind::EmptyTrash, [](AppState& a) -> StateValue<bool>& { return a.trash().showEmptyTrash; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        StateValue<bool>& flag = c.flag(*app);
        EXPECT_EQ(window->sheet(c.kind), nullptr);
        flag.set(true);
        QDialog* sheet = window->sheet(c.kind);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->parentWidget(), window.get());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

        sheet->reject();  // the person pressed Esc
        EXPECT_FALSE(flag());
        EXPECT_EQ(window->sheet(c.kind), nullptr);

        // Cleared elsewhere: the sheet goes, and opening again makes a new one.
        flag.set(true);
        ASSERT_NE(window->sheet(c.kind), nullptr);
        flag.set(false);
        EXPECT_EQ(window->sheet(c.kind), nullptr);
        QApplication::processEvents();
    }
}

TEST_F(MainWindowSheets, AfterCleanupSheetComesBackForEachNewResult)
{
    app->trash().cleanResult.set(result(1000));
    auto* first = qobject_cast<AfterCleanupSheet*>(window->sheet(Kind::CleanResult));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());

    // A newer result while it is open: the same sheet shows it.
    const CleanResult newer = result(2000);
    app->trash().cleanResult.set(newer);
    EXPECT_EQ(window->sheet(Kind::CleanResult), first);
    EXPECT_EQ(first->shown().id, newer.id);

    first->accept();  // "Done"
    EXPECT_FALSE(app->trash().cleanResult().has_value());
    EXPECT_EQ(window->sheet(Kind::CleanResult), nullptr);
    QApplication::processEvents();

    app->trash().cleanResult.set(result(3000));
    QDialog* second = window->sheet(Kind::CleanResult);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());

    // Undo clears the result: the sheet ends with it, nothing is left open.
    app->trash().cleanResult.set(std::nullopt);
    EXPECT_EQ(window->sheet(Kind::CleanResult), nullptr);
}

TEST_F(MainWindowSheets, ValuesSetWhileTheWindowIsClosedShowTheirSheetsWhenItOpensAgain)
{
    window->close();
    app->showFeedback.set(true);
    EXPECT_EQ(window->sheet(Kind::Feedback), nullptr);
    window->show();
    ASSERT_NE(window->sheet(Kind::Feedback), nullptr);
    EXPECT_TRUE(app->showFeedback());
}

TEST_F(MainWindowSheets, AddonAndCompareRequestsWithoutTheirAreaAreClearedAtOnce)
{
    AddonApproval request;
    request.addonName = QStringLiteral("Tidy");
    request.title = QStringLiteral("Run this command?");
    bool refused = false;
    request.decide = [&refused](bool allowed) { refused = !allowed; };
    app->addons().enqueueApproval(request);
    EXPECT_FALSE(app->addons().approval().has_value());
    EXPECT_TRUE(refused);
    EXPECT_EQ(window->sheet(Kind::AddonApproval), nullptr);

    app->shrink().testCompare.set(ShrunkPairs{});
    EXPECT_FALSE(app->shrink().testCompare().has_value());
    EXPECT_EQ(window->sheet(Kind::ShrunkCompare), nullptr);

    // Nothing to compare with: the after-cleanup sheet offers no comparison.
    app->trash().cleanResult.set(result(10));
    auto* sheet = qobject_cast<AfterCleanupSheet*>(window->sheet(Kind::CleanResult));
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(bool(sheet->parts().openCompare));
}

TEST_F(MainWindowSheets, InstalledAddonAndCompareSheetsFollowTheirRequests)
{
    Made made;
    FeatureViews::installed().addonApprovalSheet = [&made](AppState&, const AddonApproval& a, QWidget* parent) {
        auto* d = new QDialog(parent);
        made.sheets << d;
        made.titles << a.title;
        return d;
    };
    FeatureViews::installed().shrunkCompareSheet = [&made](AppState&, const QList<HistoryEntry>& entries,
                                                              QWidget* parent) {
        auto* d = new QDialog(parent);
        made.sheets << d;
        made.titles << QStringLiteral("compare %1").arg(entries.size());
        return d;
    };

    QList<std::pair<QString, bool>> answers;
    AddonApproval one;
    one.title = QStringLiteral("Run this command?");
    one.decide = [&answers](bool allowed) { answers.append({QStringLiteral("one"), allowed}); };
    app->addons().enqueueApproval(one);
    ASSERT_EQ(made.sheets.size(), 1);
    EXPECT_EQ(window->sheet(Kind::AddonApproval), made.sheets[0]);
    EXPECT_TRUE(made.sheets[0]->isVisible());

    // A second request waits behind the first; nothing replaces a waiting request.
    AddonApproval two;
    two.title = QStringLiteral("Change “notes.txt”?");
    two.decide = [&answers](bool allowed) { answers.append({QStringLiteral("two"), allowed}); };
    app->addons().enqueueApproval(two);
    ASSERT_EQ(made.sheets.size(), 1);
    EXPECT_EQ(app->addons().approval()->id, one.id);

    // Closed without an answer: the first is refused once, then the second shows.
    made.sheets[0]->accept();
    ASSERT_EQ(made.sheets.size(), 2);
    EXPECT_EQ(made.titles[1], two.title);
    EXPECT_EQ(window->sheet(Kind::AddonApproval), made.sheets[1]);
    EXPECT_EQ(app->addons().approval()->id, two.id);
    // An answer given from the sheet is the only one its request gets.
    app->addons().decide(two.id, true);
    made.sheets[1]->accept();
    EXPECT_FALSE(app->addons().approval().has_value());
    EXPECT_EQ(answers, (QList<std::pair<QString, bool>>{{QStringLiteral("one"), false}, {QStringLiteral("two"), true}}));
    EXPECT_EQ(window->sheet(Kind::AddonApproval), nullptr);

    ShrunkPairs pairs;
    pairs.entries = {std::make_shared<const HistoryEntry>(), std::make_shared<const HistoryEntry>()};
    app->shrink().testCompare.set(pairs);
    ASSERT_EQ(made.sheets.size(), 3);
    EXPECT_EQ(made.titles[2], QStringLiteral("compare 2"));
    made.sheets[2]->reject();
    EXPECT_FALSE(app->shrink().testCompare().has_value());

    // With the shrink area there, the after-cleanup sheet can compare.
    app->trash().cleanResult.set(result(10));
    auto* sheet = qobject_cast<AfterCleanupSheet*>(window->sheet(Kind::CleanResult));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(bool(sheet->parts().openCompare));
    sheet->parts().openCompare({HistoryEntry{}}, sheet);
    ASSERT_EQ(made.sheets.size(), 4);
    EXPECT_EQ(made.sheets[3]->parentWidget(), sheet);
}

TEST_F(MainWindowSheets, ClosingTheWindowRefusesTheRequestOnScreenOnceAndTheNextShowsLater)
{
    Made made;
    FeatureViews::installed().addonApprovalSheet = [&made](AppState&, const AddonApproval& a, QWidget* parent) {
        auto* d = new QDialog(parent);
        made.sheets << d;
        made.titles << a.title;
        return d;
    };
    QList<std::pair<QString, bool>> answers;
    AddonApproval one;
    one.title = QStringLiteral("Run this command?");
    one.decide = [&answers](bool allowed) { answers.append({QStringLiteral("one"), allowed}); };
    AddonApproval two;
    two.title = QStringLiteral("Change “notes.txt”?");
    two.decide = [&answers](bool allowed) { answers.append({QStringLiteral("two"), allowed}); };
    app->addons().enqueueApproval(one);
    app->addons().enqueueApproval(two);
    ASSERT_EQ(made.sheets.size(), 1);

    window->close();
    EXPECT_EQ(answers, (QList<std::pair<QString, bool>>{{QStringLiteral("one"), false}}));
    EXPECT_EQ(window->sheet(Kind::AddonApproval), nullptr);
    EXPECT_EQ(made.sheets.size(), 1);  // nothing shows on a closed window
    ASSERT_TRUE(app->addons().approval());
    EXPECT_EQ(app->addons().approval()->id, two.id);

    window->show();
    ASSERT_EQ(made.sheets.size(), 2);
    EXPECT_EQ(made.titles[1], two.title);
    window->close();
    window->close();
    EXPECT_EQ(answers, (QList<std::pair<QString, bool>>{{QStringLiteral("one"), false}, {QStringLiteral("two"), false}}));
    EXPECT_FALSE(app->addons().approval());
}

TEST_F(MainWindowSheets, AddonsAndPhotosWindowsOpenOnceAndComeForward)
{
    struct Case {
        const char* notification;
        AppWindow id;
        const char* title;
        QSize size;
    } cases[] = {
        {"korvane.openAddons", AppWindow::Addons, "Add-ons", {960, 680}},
        {"korvane.openGooglePhotos", AppWindow::GooglePhotos, "Google Photos", {1000, 760}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notification);
        ASSERT_TRUE(inAppEventFromRaw(c.notification).has_value());
        EXPECT_EQ(window->window(c.id), nullptr);  // never opened at launch
        InAppNotifications::instance().post(*inAppEventFromRaw(c.notification));
        SingleWindow* w = window->window(c.id);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isWindow());
        EXPECT_EQ(w->windowTitle(), c.title);
        EXPECT_EQ(w->size(), c.size);
        // No feature yet: it says so plainly.
        auto* empty = w->findChild<EmptyState*>();
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->titleLabel()->text().contains(QStringLiteral("available yet")));

        w->showMinimized();
        InAppNotifications::instance().post(*inAppEventFromRaw(c.notification));
        EXPECT_EQ(window->window(c.id), w);
        EXPECT_FALSE(w->isMinimized());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(QApplication::topLevelWidgets().count(w), 1);
    }

    // The menu opens the same add-ons window.
    SingleWindow* addons = window->window(AppWindow::Addons);
    addons->close();
    QAction* manage = window->action(QStringLiteral("Manage Add-ons\u2026"));
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(manage->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A));
    manage->trigger();
    EXPECT_EQ(window->window(AppWindow::Addons), addons);
    EXPECT_TRUE(addons->isVisible());

    // So does the results screen's "Add-ons" button.
    addons->close();
    Q_EMIT static_cast<ResultsScreen*>(window->resultsView())->openAddonsRequested();
    EXPECT_EQ(window->window(AppWindow::Addons), addons);
    EXPECT_TRUE(addons->isVisible());

    // Closing the main window leaves the other window open.
    window->close();
    EXPECT_TRUE(addons->isVisible());
}

TEST_F(MainWindowSheets, InstalledWindowContentReplacesTheNotice)
{
    QWidget* content = nullptr;
    FeatureViews::installed().addonsView = [&content](AppState&, QWidget* parent) {
        return content = new QLabel(QStringLiteral("add-ons"), parent);
    };
    SingleWindow* w = window->openWindow(AppWindow::Addons);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->window(), w);
    EXPECT_EQ(w->findChild<EmptyState*>(), nullptr);
}

TEST_F(MainWindowSheets, ShowTourStartsTheTourOnTheResults)
{
    QAction* tour = window->action(QStringLiteral("Show Tour"));
    ASSERT_NE(tour, nullptr);
    EXPECT_FALSE(tour->isEnabled());
    app->phase.set(Phase::Results);
    EXPECT_TRUE(tour->isEnabled());
    tour->trigger();
    EXPECT_EQ(app->tourStep(), std::optional<TourStep>(TourStep::Map));
    EXPECT_TRUE(tour->isEnabled());  // also while the tour shows
}

TEST_F(MainWindowSheets, VanishedFilesArePrunedOnlyWhileActiveAndIdle)
{
    // Nodes whose files are not on disk: every prune takes the collected one out.
    test::TreeBuilder b(test::makeTempDir("gone"));
    FileNode* gone = b.file(QStringLiteral("Downloads/gone.iso"), 5000);
    FileNode* root = b.finish();
    app->setTree(b.tree, root);
    app->focus.set(root);
    app->phase.set(Phase::Results);
    app->trash().collector.set({gone});
    EXPECT_TRUE(window->pruneLoopRunning());

    active = false;
    window->pruneLoopWake();  // in the background: the loop only wakes
    EXPECT_EQ(app->trash().collector().size(), 1);

    Job job;
    job.title = QStringLiteral("Shrinking videos");
    app->addJob(job);
    active = true;
    window->pruneLoopWake();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(app->trash().collector().size(), 1);  // a job works on the tree

    app->jobs.set({});
    app->trash().cleaning.set(true);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(app->trash().collector().size(), 1);  // so does a cleaning run

    app->trash().cleaning.set(false);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(app->trash().collector().isEmpty());
    EXPECT_FALSE(app->isInTree(gone));

    window->close();
    EXPECT_FALSE(window->pruneLoopRunning());
    window->show();
    EXPECT_TRUE(window->pruneLoopRunning());
}

namespace {
CleanResult freedOnDisk(int64_t freed)
{
    CleanResult r;
    r.freed = freed;
    r.changedDisk = true;
    r.trashed = {QUrl::fromLocalFile(test::home() + QStringLiteral("/.local/share/Trash/files/a"))};
    return r;
}

bool showsPart(QDialog* sheet, const char* className)
{
    for (QWidget* w : sheet->findChildren<QWidget*>())
        if (w->inherits(className) && w->isVisibleTo(sheet))
            return true;
    return false;
}
}  // namespace

TEST_F(MainWindowSheets, AfterCleanupSheetIsCompleteFromItsFirstShowingAndAsksOnce)
{
    // Published by a cleaning run and by a finished job: both first showings
    // carry the free-space line and, the first time ever, the question.
    struct Case {
        const char* path;
        std::function<void(AppState&, const CleanResult&)> publish;
    } cases[] = {
        {"clean", [](AppState& a, const CleanResult& r) { a.trash().cleanResult.set(r); }},
        {"job",
         [](AppState& a, const CleanResult& r) {
             Job job;
             job.title = QStringLiteral("Shrinking 2 videos");
             a.addJob(job);
             a.finishJob(job.id, r, 2);
         }},
    };
    VolumeInfo disk;
    disk.url = QUrl::fromLocalFile(QStringLiteral("/"));
    disk.name = QStringLiteral("Disk");
    disk.total = 500'000'000'000;
    disk.available = disk.importantAvailable = 120'000'000'000;
    app->scannedVolume.set(disk);  // the free-space line speaks of the scan's disk
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        StateSettings::saveJson(QString::fromLatin1(feedback::askedIfUsefulKey), QJsonValue(false));
        c.publish(*app, freedOnDisk(5'000'000));
        QDialog* sheet = window->sheet(Kind::CleanResult);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(showsPart(sheet, "korvane::FreeSpaceLine"));
        EXPECT_TRUE(showsPart(sheet, "korvane::UsefulQuestion"));
        sheet->accept();
        QApplication::processEvents();
    }

    // The question wrote "askedIfUseful" where the sheet reads it: later
    // sheets never ask, also when a newer result rebuilds them in place.
    EXPECT_TRUE(feedback::askedIfUseful());
    app->trash().cleanResult.set(freedOnDisk(7'000'000));
    QDialog* later = window->sheet(Kind::CleanResult);
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(showsPart(later, "korvane::FreeSpaceLine"));
    EXPECT_FALSE(showsPart(later, "korvane::UsefulQuestion"));
    app->trash().cleanResult.set(freedOnDisk(8'000'000));
    QApplication::processEvents();
    EXPECT_FALSE(showsPart(later, "korvane::UsefulQuestion"));
}

TEST_F(MainWindowSheets, AfterCleanupSheetRefitsWhenANewerResultHasMoreToSay)
{
    window->resize(1240, 800);
    app->trash().cleanResult.set(result(1000));
    QDialog* sheet = window->sheet(Kind::CleanResult);
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    const int before = sheet->height();

    CleanResult longer = result(1000);
    longer.note = QStringLiteral("Some of it was kept because an app still had it open. ").repeated(4);
    for (int i = 0; i < 5; ++i)
        longer.errors << QStringLiteral("“Cache %1” is in use by another program right now.").arg(i);
    app->trash().cleanResult.set(longer);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    // Grown to its content (the window has the room), so no scroll bar hides it.
    EXPECT_GT(sheet->height(), before);
    EXPECT_EQ(sheet->height(), sheet->sizeHint().height());
    for (QScrollArea* scroll : sheet->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}
