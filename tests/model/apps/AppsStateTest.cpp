// The apps area end to end on a real temp home: a scan, loading the apps,
// uninstalling a user Flatpak through a stand-in flatpak, a system Flatpak
// whose administrator prompt is dismissed, an AppImage trashed and put back,
// trashing leftovers, and a load that finishes after a new scan.
#include "../scan/FakeAdminPrompt.h"
#include "../state/StateTestSupport.h"
#include "model/apps/AppScan.h"
#include "model/apps/AppsState.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/CleanupExceptions.h"
#include "model/cleanup/Elevation.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/AdminElevation.h"
#include "model/scan/DiskScanner.h"
#include "model/trash/History.h"
#include "model/trash/TrashState.h"
#include "platform/FileStatus.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::waitUntil;

// The tests share one temp home and drive the state as the app would: write files, scan, load,
// look an app up by id, uninstall it, wait for the trash state's result, then compare disk, tree
// and history. Loading and cleaning finish in the background, so checks that need their outcome
// come after a wait; a check placed before the wait covers what changes at once.
struct AppsE2E : ::testing::Test {
    test::StateFakes fakes;
    std::unique_ptr<AppState> state;
    QString area, home, flatpakArgs;
    // Points into the tree handed to the state and is never deleted here; null until a scan sets
    // it.
    FileNode* root = nullptr;

    void SetUp() override
    {
        home = test::home();
        area = QFileInfo(home).path();
        // A stand-in flatpak: records its words, then removes the app folder
        // as the real one would.
        const QString bin = test::makeTempDir(QStringLiteral("bin"));
        // Written by the script alone, so a missing file later proves that flatpak was never
        // started.
        flatpakArgs = bin + QStringLiteral("/flatpak.args");
        const QString script = bin + QStringLiteral("/flatpak");
        // The empty loop leaves the final argument in "last". For
        // app/org.example.Editor/x86_64/stable the second field cut at "/" is org.example.Editor,
        // and that folder is removed whole, with all its branches. XDG_DATA_HOME has to name the
        // test home's .local/share for this to reach the app. The ">" starts the record afresh on
        // each run, and arg() fills in %1 alone, leaving %s to printf.
        test::writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n"
                                               "for last; do :; done\n"
                                               "id=$(echo \"$last\" | cut -d/ -f2)\n"
                                               "rm -rf \"$XDG_DATA_HOME/flatpak/app/$id\"\n")
                                    .arg(flatpakArgs)
                                    .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Cleaner::ToolPlaces places;
        places.flatpak = script;
        // Apps below this folder load as system Flatpaks, which need the administrator to go.
        places.systemFlatpakApps = area + QStringLiteral("/var/lib/flatpak/app");
        Cleaner::setToolPlaces(places);
        AppScan::setSystemApplicationsForTesting(area + QStringLiteral("/usr/share/applications"));
        // Reports nothing as open, so a program really running on the machine can't block an
        // uninstall.
        RunningApps::setSource([] { return RunningApps(); });
        state = std::make_unique<AppState>(test::fakeServices(fakes));
    }
    void TearDown() override
    {
        // The state goes first, while the hooks it works with are still the test's own. The hooks
        // are static and outlive the fixture; clearing them keeps one test's places, elevation or
        // list of app files from reaching the next.
        state.reset();
        Cleaner::setToolPlaces({});
        AppScan::setSystemApplicationsForTesting({});
        RunningApps::setSource({});
        Elevation::install(nullptr);
        CleanupExceptions::setAppFiles({});
    }
    // Writes one app with two installed branches, stable (300000 bytes) and beta (100000 bytes),
    // in Flatpak's own layout of id, architecture, branch and commit. Two branches make an
    // uninstall name two refs.
    void flatpak(const QString& base, const QString& id)
    {
        test::writeFileOfSize(base + QLatin1Char('/') + id + QStringLiteral("/x86_64/stable/abc/files/bin/app"), 300000);
        test::writeFileOfSize(base + QLatin1Char('/') + id + QStringLiteral("/x86_64/beta/def/files/bin/app"), 100000);
    }
    // The tree has to be set before loadApps, which starts nothing without one. A failed ASSERT
    // here ends only this helper, not the test calling it, so callers still check app() for null
    // before using it.
    void scanAndLoad()
    {
        auto scanner = DiskScanner::forPath(area, false);
        root = scanner->scan(area);
        state->setTree(scanner->tree(), root);
        state->apps().loadApps();
        ASSERT_TRUE(waitUntil([&] { return state->apps().appsDidRun(); }));
    }
    // The pointer leads into the state's own list and holds only until that list changes; null
    // means that no loaded app has this id.
    const InstalledApp* app(const QString& id) const
    {
        for (const InstalledApp& a : state->apps().apps()) {
            if (a.bundleID == id)
                return &a;
        }
        return nullptr;
    }
    // Waits for both a stored result and the end of the cleaning. It uses EXPECT because gtest's
    // ASSERT can't be used in a function that returns a value; after a timeout the failure is
    // recorded and an empty result goes back, so callers never read an empty optional.
    CleanResult waitForResult()
    {
        EXPECT_TRUE(waitUntil([&] { return state->trash().cleanResult().has_value() && !state->trash().cleaning(); }));
        return state->trash().cleanResult().value_or(CleanResult{});
    }
    // Joins the names with commas, so comparing with a single name also proves that nothing else
    // is in the Trash.
    QString trashFilesList() const
    {
        return QDir(platform::homeTrashDir() + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(','));
    }
};

TEST_F(AppsE2E, UninstallingAUserFlatpakRunsFlatpakAndTrashesTheTickedData)
{
    const QString id = QStringLiteral("org.example.Editor");
    flatpak(home + QStringLiteral("/.local/share/flatpak/app"), id);
    test::writeFileOfSize(home + QStringLiteral("/.var/app/") + id + QStringLiteral("/data.bin"), 200000);
    test::writeFileOfSize(home + QStringLiteral("/.cache/") + id + QStringLiteral("/c.bin"), 50000);
    scanAndLoad();
    const InstalledApp* editor = app(id);
    ASSERT_TRUE(editor);
    // One entry for .var/app and one for .cache. The rest of the test relies on the sandbox folder
    // being the first.
    ASSERT_EQ(editor->files.size(), 2);
    EXPECT_TRUE(CleanupExceptions::isAppFile(editor->files[0].path));
    // Sizes are read now because the uninstall takes these nodes out of the tree. Taking them from
    // the nodes, not from the byte counts written above, keeps the check independent of how the
    // scanner counts.
    const int64_t before = root->size;
    const int64_t removedBytes = editor->node->size + editor->files[0].node->size;
    // A copy, since the uninstall drops the app from the list that "editor" points into.
    const InstalledApp target = *editor;

    // Only the sandbox data is ticked; the cache stays.
    state->apps().uninstall(target, {target.files[0]});
    EXPECT_FALSE(app(id));  // gone from the list at once
    const CleanResult result = waitForResult();
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();

    QFile args(flatpakArgs);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Both refs stand in one record, and each run rewrites the record, so a single flatpak run
    // removes both branches. They are expected as beta, then stable, although the fixture writes
    // stable first.
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("uninstall"), QStringLiteral("--user"), QStringLiteral("--app"),
                           QStringLiteral("--noninteractive"), QStringLiteral("app/org.example.Editor/x86_64/beta"),
                           QStringLiteral("app/org.example.Editor/x86_64/stable")}));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.local/share/flatpak/app/") + id));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.var/app/") + id));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.cache/") + id));
    // Just the sandbox folder: flatpak deleted the app's own folder, so that one never passes
    // through the Trash.
    EXPECT_EQ(trashFilesList(), id);
    // The tree is corrected without a new scan: the app with both branches and the ticked data are
    // taken off, the cache still counts.
    EXPECT_EQ(root->size, before - removedBytes);

    const QList<HistoryEntry> saved = History::load();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].kind, HistoryEntry::Kind::Cleaned);  // Flatpak's own uninstall
    EXPECT_EQ(saved[1].kind, HistoryEntry::Kind::Trashed);
}

TEST_F(AppsE2E, ASystemFlatpakWithTheAdministratorPromptDismissedStaysInstalled)
{
    const QString id = QStringLiteral("org.other.Viewer");
    const QString folder = area + QStringLiteral("/var/lib/flatpak/app/") + id;
    flatpak(area + QStringLiteral("/var/lib/flatpak/app"), id);
    scanAndLoad();
    const InstalledApp* viewer = app(id);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->kind, AppKind::SystemFlatpak);

    Elevation::install(std::make_shared<AdminElevation>());
    // Ends the prompt with status 126, which has to be reported as a cancelled password prompt and
    // not as a failed removal.
    test::FakeAdminPrompt prompt(QStringLiteral("exit 126"));
    state->apps().uninstall(*viewer, {});
    const CleanResult result = waitForResult();
    // Exactly one prompt: a dismissal is final and isn't followed by a second try.
    EXPECT_EQ(prompt.callCount(), 1);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].contains(QStringLiteral("You cancelled the password prompt."))) << result.errors[0].toStdString();
    EXPECT_EQ(result.freed, 0);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/x86_64/stable")));
    // Flatpak wasn't started without the administrator's rights either, and with nothing changed
    // there is nothing for the history to record.
    EXPECT_FALSE(QFileInfo::exists(flatpakArgs));
    EXPECT_TRUE(History::load().isEmpty());
}

TEST_F(AppsE2E, AnAppImageGoesToTheTrashAndComesBack)
{
    const QString image = home + QStringLiteral("/Applications/Tool-1.0.AppImage");
    test::writeFileOfSize(image, 120000);
    scanAndLoad();
    // The id comes from the file name: "Tool-1.0.AppImage" loses its version and ending and is put
    // in lower case, giving "tool".
    const InstalledApp* tool = app(QStringLiteral("tool"));
    ASSERT_TRUE(tool);
    state->apps().uninstall(*tool, {});
    const CleanResult result = waitForResult();
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(image));
    ASSERT_EQ(state->trash().removed().size(), 1);
    state->trash().putBack(state->trash().removed().first());
    // Putting back runs in the background too; the entry leaves the list when it is done, and only
    // then is the file looked for.
    ASSERT_TRUE(waitUntil([&] { return state->trash().removed().isEmpty(); }));
    EXPECT_TRUE(QFileInfo::exists(image));
}

// A link to an AppImage only the administrator may change: the link is in
// the person's folder, so the link itself goes to the Trash, no password
// asked, and what it points to stays.
TEST_F(AppsE2E, ALinkToAnAppImageGoesAsItselfWithoutAPassword)
{
    const QString target = area + QStringLiteral("/opt/Tool-1.0.AppImage");
    test::writeFileOfSize(target, 120000);
    const QString link = home + QStringLiteral("/Applications/Tool-1.0.AppImage");
    QDir().mkpath(home + QStringLiteral("/Applications"));
    ASSERT_TRUE(QFile::link(target, link));
    // The test owns every file it makes, so real permissions would allow moving the target as
    // well. This answer allows the link's exact path alone: code that resolved the link first
    // would get a no. It holds "link" by reference, which is why it is cleared again while "link"
    // still exists.
    platform::setMayMoveEntryForTesting([&](const QByteArray& path) { return path == QFile::encodeName(link); });
    scanAndLoad();
    const InstalledApp* tool = app(QStringLiteral("tool"));
    ASSERT_TRUE(tool);
    EXPECT_EQ(AppsState::appImageAction(tool->node->pathBytes()), CleanAction::Trash);
    // If a password were asked after all, this prompt would refuse it, and both the error check
    // and the call count would show it.
    test::FakeAdminPrompt prompt(QStringLiteral("exit 126"));
    Elevation::install(std::make_shared<AdminElevation>());
    state->apps().uninstall(*tool, {});
    const CleanResult result = waitForResult();
    platform::setMayMoveEntryForTesting({});
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(prompt.callCount(), 0);
    // isSymLink looks at the link itself, where exists would follow it to the target.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_EQ(QFileInfo(target).size(), 120000);
}

// An AppImage in a home folder the person can't change: no password is
// asked in the home folder, and the sentence says what stops the move
// instead of claiming that no password is needed.
TEST_F(AppsE2E, AnAppImageInALockedHomeFolderSaysWhatIsWrong)
{
    const QString image = home + QStringLiteral("/.local/bin/Tool-1.0.AppImage");
    test::writeFileOfSize(image, 120000);
    // Says no for every path, as in a folder without write permission, though the image lies in
    // the home folder.
    platform::setMayMoveEntryForTesting([](const QByteArray&) { return false; });
    scanAndLoad();
    const InstalledApp* tool = app(QStringLiteral("tool"));
    ASSERT_TRUE(tool);
    // This prompt would agree, so a call count of zero shows that asking was left out and didn't
    // merely fail.
    test::FakeAdminPrompt prompt(QStringLiteral("exit 0"));
    Elevation::install(std::make_shared<AdminElevation>());
    state->apps().uninstall(*tool, {});
    const CleanResult result = waitForResult();
    platform::setMayMoveEntryForTesting({});
    EXPECT_EQ(prompt.callCount(), 0);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_FALSE(result.errors[0].contains(QStringLiteral("no password is needed"))) << result.errors[0].toStdString();
    // The sentence names the folder holding the image, by its last part: "bin" for .local/bin.
    EXPECT_TRUE(result.errors[0].contains(QStringLiteral("The folder “bin” doesn't let your account make changes")))
        << result.errors[0].toStdString();
    EXPECT_TRUE(QFileInfo(image).isFile());
}

TEST_F(AppsE2E, AnOpenAppIsNotRemoved)
{
    const QString image = home + QStringLiteral("/Applications/Tool-1.0.AppImage");
    test::writeFileOfSize(image, 120000);
    scanAndLoad();
    // Set after the load, when nothing was open, so isRunning can only be true by asking the
    // source again. The entry has an empty id, which leaves its name or path for the match.
    RunningApps::setSource([image] { return RunningApps({{QString(), QStringLiteral("Tool"), image}}); });
    const InstalledApp* tool = app(QStringLiteral("tool"));
    ASSERT_TRUE(tool);
    EXPECT_TRUE(state->apps().isRunning(*tool));
    state->apps().uninstall(*tool, {});
    // Checked without a wait: the refusal happens inside uninstall, so no cleaning has begun when
    // it returns, and the app keeps its place in the list.
    EXPECT_FALSE(state->trash().cleaning());
    EXPECT_TRUE(app(QStringLiteral("tool")));
    EXPECT_TRUE(QFileInfo::exists(image));
}

TEST_F(AppsE2E, TrashingLeftoversMovesTheirFilesAndClearsTheTicks)
{
    test::writeFileOfSize(home + QStringLiteral("/.var/app/org.gone.Beta/data.bin"), 1100000);
    test::writeFileOfSize(home + QStringLiteral("/.config/org.gone.Beta/settings.ini"), 100);
    scanAndLoad();
    ASSERT_EQ(state->apps().appLeftovers().size(), 1);
    // No installed app has this id, so its two folders form one leftover with two files. It is
    // copied because trashing empties the list it comes from.
    const AppLeftover beta = state->apps().appLeftovers().first();
    EXPECT_EQ(beta.files.size(), 2);
    state->apps().appLeftoverSelected.set({beta.bundleID});

    state->apps().trashLeftovers({});  // nothing asked: nothing runs
    EXPECT_FALSE(state->trash().cleaning());
    state->apps().trashLeftovers({beta});
    // List and ticks are cleared in the call itself, before the files have finished moving.
    EXPECT_TRUE(state->apps().appLeftovers().isEmpty());
    EXPECT_TRUE(state->apps().appLeftoverSelected().isEmpty());
    const CleanResult result = waitForResult();
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.var/app/org.gone.Beta")));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.config/org.gone.Beta")));
}

TEST_F(AppsE2E, ALoadFinishingAfterANewScanStoresNothing)
{
    test::writeFileOfSize(home + QStringLiteral("/.var/app/org.gone.Beta/data.bin"), 1100000);
    test::writeFileOfSize(home + QStringLiteral("/.config/org.gone.Beta/settings.ini"), 100);
    // scanAndLoad would wait for the load to end, and this test needs the reset to come before the
    // load's result is stored.
    auto scanner = DiskScanner::forPath(area, false);
    root = scanner->scan(area);
    state->setTree(scanner->tree(), root);
    EXPECT_FALSE(state->apps().appsLoading());
    state->apps().loadApps();
    EXPECT_TRUE(state->apps().appsLoading());
    state->apps().loadApps();  // refused while one runs
    state->backToStart();      // a new scan's reset
    // The order matters. The reset comes first, then the worker is left to finish, then the events
    // it posted to this thread are delivered; the second round takes up what the first one posted.
    // Only then do the checks prove that the late result was dropped and hadn't simply not arrived
    // yet.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->apps().appsDidRun());
    EXPECT_FALSE(state->apps().appsLoading());
    EXPECT_TRUE(state->apps().appLeftovers().isEmpty());
    // The list of app files is shared beyond this state, so a late load must leave that alone too.
    EXPECT_FALSE(CleanupExceptions::isAppFile(home + QStringLiteral("/.var/app/org.gone.Beta")));

    // Without a tree nothing starts.
    state->apps().loadApps();
    EXPECT_FALSE(state->apps().appsLoading());
}

// lastUsed takes the later of lastOpened and the times of the files' nodes, and is empty when
// neither gives a date. Traced: 500 with a zero-time file gives 500, adding a file of time 1000
// gives 1000, and raising lastOpened to 2000 gives 2000.
TEST(InstalledAppLastUsed, TheLaterOfLastOpenedAndItsFiles)
{
    auto tree = ScanTree::create();
    FileNode* a = tree->makeNode(QStringLiteral("a"), 1, false, 1000);
    FileNode* zero = tree->makeNode(QStringLiteral("z"), 1, false, 0);
    InstalledApp app;
    EXPECT_FALSE(app.lastUsed().has_value());
    app.files = {{zero, QStringLiteral("Cache"), {}}};
    EXPECT_FALSE(app.lastUsed().has_value());  // a zero time is no date
    app.lastOpened = 500;
    EXPECT_EQ(app.lastUsed(), std::optional<double>(500));
    app.files.append({a, QStringLiteral("Settings"), {}});
    EXPECT_EQ(app.lastUsed(), std::optional<double>(1000));
    app.lastOpened = 2000;
    EXPECT_EQ(app.lastUsed(), std::optional<double>(2000));
}

}  // namespace
}  // namespace korvane
