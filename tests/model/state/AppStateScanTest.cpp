/*
 * Runs whole scans over small temporary folders and checks what the state shows at each stage: the
 * phase, the expected size, the finishing steps and the results. The faked services are filled in
 * before the AppState is made from them. The walk and the measurement run in the background, so
 * the tests wait with waitUntil for a phase or a flag. Finishing needs the walk and, for a scan
 * with a volume, the measurement as well, which two tests hold back to force a certain order. A
 * stopped or overtaken scan must leave nothing behind.
 */
#include "model/advisor/AdvisorState.h"
#include "StateTestSupport.h"
#include "model/guards/GuardsState.h"
#include "model/insights/InsightsState.h"
#include "model/state/StateSettings.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

namespace {
// An AI connection that can be made but never answers.
class SilentScanBackend : public korvane::AIBackend {
public:
    QString label() const override { return QStringLiteral("silent"); }
    QFuture<QByteArray> complete(const QString&, const QString&, const QJsonObject&, const QString&) const override
    {
        // The future is started but never finished, so whoever waits for it waits forever. A
        // default-made QFuture would count as cancelled and end the wait at once.
        return QFutureInterface<QByteArray>(QFutureInterfaceBase::Started).future();
    }
};
std::unique_ptr<korvane::AIBackend> silentBackend()
{
    return std::make_unique<SilentScanBackend>();
}
}  // namespace

using namespace korvane;
using namespace korvane::test;

namespace {

// Four files with 1,125,000 bytes in all, which is where the file count of 4 and the lower bound
// of 1,000,000 in the tests come from.
QString makeFixture()
{
    const QString dir = makeTempDir(QStringLiteral("scanme"));
    writeFileOfSize(dir + "/Documents/report.pdf", 300000);
    writeFileOfSize(dir + "/Documents/notes.txt", 5000);
    writeFileOfSize(dir + "/Library/Caches/app/blob.bin", 700000);
    writeFileOfSize(dir + "/Music/song.mp3", 120000);
    return dir;
}

bool hasLastScanSize(const QString& path)
{
    return StateSettings::userDefaults()->contains(QStringLiteral("lastScanSize:") + path);
}

// Used space is total minus available. Both available figures are the same, so no purgeable space
// comes in.
VolumeInfo volumeAt(const QString& path, int64_t total, int64_t available)
{
    VolumeInfo v;
    v.url = QUrl::fromLocalFile(path);
    v.name = QStringLiteral("Fixture Disk");
    v.total = total;
    v.available = available;
    v.importantAvailable = available;
    return v;
}

}  // namespace

TEST(AppStateScan, RealScanRunsFinishingStepsInOrderAndShowsResults)
{
    const QString dir = makeFixture();
    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    // The volume reports 2 GB more in use than the folder holds.
    const VolumeInfo volume = volumeAt(dir, 10'000'000'000, 8'000'000'000);
    services.listVolumes = [volume] { return QList<VolumeInfo>{volume}; };
    // The expected size matches neither the volume's figures nor the walk, so finding it in
    // scanExpected later proves that the measurement arrived.
    services.measureUsage = [](const VolumeInfo& v) {
        DiskUsage u;
        u.totalUsed = v.total - v.available;
        u.expected = 1'234'567;
        return u;
    };
    // A built-in rule suggestion for the caches folder.
    services.ruleSuggestions = [](FileNode* root, const TreeHandle& tree) {
        QList<Suggestion> out;
        for (FileNode* c : root->children()) {
            if (c->name() == QLatin1String("Library")) {
                Suggestion s;
                s.id = QUuid::createUuid();
                // The fixture's Library holds nothing but Caches, so the first child is that
                // folder. The suggestion carries the tree's handle next to the node pointer, since
                // the node lives only as long as its tree.
                s.node = c->child(0);
                s.tree = tree;
                s.verdict = Verdict::Safe;
                s.title = QStringLiteral("Caches");
                s.action = CleanAction::Trash;
                out.append(s);
            }
        }
        return out;
    };

    AppState state(services);
    QList<Phase> phases;
    // The signal is shared by the observable values, so the address tells which one changed.
    // Recording each phase as it comes shows that no other one slips in between.
    QObject::connect(&state, &StateNotifier::changed, [&](const StateValueBase* which) {
        if (which == &state.phase)
            phases.append(state.phase());
    });
    state.startScan(ScanConfig{dir, QStringLiteral("Fixture"), volume, std::nullopt});
    EXPECT_EQ(state.phase(), Phase::Scanning);
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));

    // The order carries meaning: lastScanSize comes before hiddenSpace so that the walked size is
    // stored alone, and root comes after hiddenSpace so that the tree is shown with its full size.
    const QStringList expectedOrder = {"duration", "lastScanSize", "volume", "hiddenSpace", "root",
                                       "ruleSuggestions", "mailSuggestions", "setSuggestions",
                                       "fullDiskAccess", "unreadable", "snapshot",
                                       "addons", "notification", "advisor", "backgroundWork", "showResults"};
    EXPECT_EQ(*fakes.steps, expectedOrder);
    EXPECT_EQ(phases, (QList<Phase>{Phase::Scanning, Phase::Results}));

    FileNode* root = state.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->displayTitle(), "Fixture");
    EXPECT_EQ(state.focus(), root);
    EXPECT_EQ(state.treeVersion(), 1);
    EXPECT_TRUE(state.isInTree(root));
    // The walked size was stored before the hidden space was added, and the
    // root now adds up to the volume's used space.
    const int64_t walked = int64_t(StateSettings::loadDouble(QStringLiteral("lastScanSize:") + dir));
    EXPECT_GT(walked, 1'000'000);
    EXPECT_EQ(root->size, 2'000'000'000);
    EXPECT_EQ(root->child(0)->name(), "Hidden space");
    EXPECT_EQ(state.scanExpected(), 1'234'567);  // the measurement replaced the estimate
    ASSERT_EQ(state.advisor().suggestions().size(), 1);
    EXPECT_EQ(state.advisor().suggestions().first().title, "Caches");
    EXPECT_EQ(state.scannedVolume(), volume);
    EXPECT_TRUE(state.unreadable().isEmpty());
    EXPECT_TRUE(state.guards().growthSeen());
    // Fast scan: no notification; the snapshot file was written.
    EXPECT_TRUE(fakes.notifications->posted.empty());
    // Permission is asked for even though this scan was too fast to post anything.
    EXPECT_EQ(fakes.notifications->permissionRequests, 1);
    EXPECT_TRUE(QFile::exists(AppPaths::appSupportDir() + "/" + SizeSnapshot::fileName(dir)));
    // Without AI the results come at once, without a wrap-up wait.
    EXPECT_FALSE(state.scanWrapUp());
}

TEST(AppStateScan, StopMidwayReturnsToStartWithNothingSaved)
{
    const QString dir = makeFixture();
    // 300 more files in 30 folders give the walk enough to do that the stop arrives before it
    // ends.
    for (int i = 0; i < 300; ++i)
        writeFileOfSize(dir + QStringLiteral("/many/d%1/f").arg(i % 30) + QString::number(i), 10);
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    state.startScan(ScanConfig{dir, QStringLiteral("Fixture"), std::nullopt, std::nullopt});
    state.stopScan();
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Start; }));
    // Gives results that are already on their way time to arrive, so the checks below would catch
    // a late one.
    spinEvents(50);
    EXPECT_EQ(state.root(), nullptr);
    EXPECT_FALSE(hasLastScanSize(dir));
    EXPECT_TRUE(state.advisor().suggestions().isEmpty());
    EXPECT_TRUE(fakes.steps->isEmpty());
    EXPECT_TRUE(fakes.notifications->posted.empty());
    EXPECT_FALSE(QFile::exists(AppPaths::appSupportDir() + "/" + SizeSnapshot::fileName(dir)));
}

// A folder's scan is named after its last component, whatever way the path was
// written; the home folder is "Home".
TEST(AppStateScan, FolderScanTitles)
{
    const QString photos = makeTempDir(QStringLiteral("Photos"));
    struct Case {
        QString given, path, title;
    };
    const Case cases[] = {
        {home(), home(), QStringLiteral("Home")},
        {home() + QStringLiteral("/"), home(), QStringLiteral("Home")},
        {QStringLiteral("~/"), home(), QStringLiteral("Home")},
        {QStringLiteral("~"), home(), QStringLiteral("Home")},
        {photos + QStringLiteral("/"), photos, QFileInfo(photos).fileName()},
        {photos + QStringLiteral("//"), photos, QFileInfo(photos).fileName()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        StateFakes fakes;
        AppState state(fakeServices(fakes));
        state.scanFolder(c.given);
        EXPECT_EQ(state.scanTitle(), c.title);
        ASSERT_TRUE(state.lastScan().has_value());
        EXPECT_EQ(state.lastScan()->path, c.path);
        // Stopped at once, since only the title and the path matter here and the home folder need
        // not be walked.
        state.stopScan();
        ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Start; }));
    }
}

TEST(AppStateScan, NewerScanWinsAndOlderTreeNeverArrives)
{
    const QString first = makeFixture();
    const QString second = makeFixture();
    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    // Shared with the measurement, which runs on another thread and must not depend on the test's
    // locals still being there.
    auto firstMeasured = std::make_shared<std::atomic_bool>(false);
    auto newerDone = std::make_shared<std::atomic_bool>(false);
    services.measureUsage = [firstMeasured, newerDone](const VolumeInfo& v) {
        // The older scan's measurement ends last: only once the newer scan
        // has its results, however the threads happen to run.
        while (!newerDone->load())
            QThread::msleep(1);
        firstMeasured->store(true);
        DiskUsage u;
        u.totalUsed = v.total - v.available;
        u.expected = 42;
        return u;
    };
    AppState state(services);
    state.startScan(ScanConfig{first, QStringLiteral("First"), volumeAt(first, 100, 50), std::nullopt});
    // Taken before the second startScan, after which the state no longer hands out this scanner.
    auto firstScanner = state.scanner();
    // Without a volume there is nothing to measure, so measureUsage blocks only the first scan.
    // Given a volume, this scan would wait for its own results and never finish.
    state.startScan(ScanConfig{second, QStringLiteral("Second"), std::nullopt, std::nullopt});
    // A failed assertion leaves the test early, and without this guard the measuring thread would
    // then loop forever. Declared after the state, it runs before the state is destroyed.
    auto letGo = qScopeGuard([&] { newerDone->store(true); });
    EXPECT_TRUE(firstScanner->cancelled());  // the older walk was told to stop
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));
    newerDone->store(true);
    ASSERT_TRUE(waitUntil([&] { return firstMeasured->load(); }));
    // Its answer is on its way to the state once the task has ended.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    // Lets the queued answer reach the state; without this the checks below could pass just
    // because it had not arrived yet.
    spinEvents(100);
    EXPECT_EQ(fakes.steps->count(QStringLiteral("duration")), 1);
    ASSERT_NE(state.root(), nullptr);
    EXPECT_EQ(state.root()->path(), second);
    EXPECT_FALSE(hasLastScanSize(first));
    EXPECT_NE(state.scanExpected(), 42);  // the old measurement did not replace the new estimate
    EXPECT_EQ(state.phase(), Phase::Results);
}

TEST(AppStateScan, ExpectedSizeFromStoreOrVolumeAndMeasurementWaits)
{
    const QString dir = makeFixture();
    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    // Starts with no permits, so each measurement blocks until the test releases one. Each scan
    // with this volume needs one release.
    auto gate = std::make_shared<QSemaphore>(0);
    services.measureUsage = [gate](const VolumeInfo& v) {
        gate->acquire();
        DiskUsage u;
        u.totalUsed = v.total - v.available;
        u.expected = 77;
        return u;
    };
    const VolumeInfo volume = volumeAt(dir, 500'000'000'000, 200'000'000'000);
    AppState state(services);

    // First scan: from the volume's figures.
    state.startScan(ScanConfig{dir, QStringLiteral("Disk"), volume, std::nullopt});
    // 500 billion total minus 200 billion available; nothing is stored for this path yet.
    EXPECT_EQ(state.scanExpected(), 300'000'000'000);
    // The walk ends long before the measurement: no finishing yet.
    ASSERT_TRUE(waitUntil([&] { return state.scanFiles() == 4; }));
    // Leaves time for finishing to start by mistake; the phase must still be Scanning afterwards.
    spinEvents(200);
    EXPECT_EQ(state.phase(), Phase::Scanning);
    EXPECT_EQ(state.root(), nullptr);
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));
    EXPECT_EQ(state.scanExpected(), 77);

    // Second scan of the same path: the stored size of the first.
    const int64_t stored = int64_t(StateSettings::loadDouble(QStringLiteral("lastScanSize:") + dir));
    state.startScan(ScanConfig{dir, QStringLiteral("Disk"), volume, std::nullopt});
    // The stored size wins over the volume's 300 billion, and the 77 from the last measurement
    // does not carry over into the new scan.
    EXPECT_EQ(state.scanExpected(), stored);
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));

    // A stored 0.5 counts as absent; a folder without volume has no estimate.
    const QString other = makeFixture();
    StateSettings::saveDouble(QStringLiteral("lastScanSize:") + other, 0.5);
    // No release is needed for this one, because without a volume nothing is measured.
    state.startScan(ScanConfig{other, QStringLiteral("Other"), std::nullopt, std::nullopt});
    EXPECT_EQ(state.scanExpected(), std::nullopt);
    EXPECT_EQ(state.scanProgress(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));
}

TEST(AppStateScan, ProgressIsCappedAndNeedsAnExpectedSize)
{
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    // Progress is bytes divided by the expected size and held at 0.99, so it never reads as
    // complete while scanning: 995 of 1000 would be 0.995 and 5000 of 1000 would be 5. An expected
    // size of 0 gives no progress, just like a missing one, which keeps it out of the division.
    const struct {
        std::optional<int64_t> expected;
        int64_t bytes;
        std::optional<double> progress;
    } cases[] = {
        {std::nullopt, 10, std::nullopt},
        {0, 10, std::nullopt},
        {1000, 500, 0.5},
        {1000, 990, 0.99},
        {1000, 995, 0.99},
        {1000, 5000, 0.99},
    };
    for (const auto& c : cases) {
        state.scanExpected.set(c.expected);
        state.scanBytes.set(c.bytes);
        EXPECT_EQ(state.scanProgress(), c.progress) << c.bytes;
    }
}

TEST(AppStateScan, SlowScanInBackgroundPostsNotificationWithSafeTotal)
{
    const QString dir = makeFixture();
    for (const bool withSafe : {true, false}) {
        StateFakes fakes;
        StateServices services = fakeServices(fakes);
        services.ruleSuggestions = [withSafe](FileNode* root, const TreeHandle& tree) {
            QList<Suggestion> out;
            if (!withSafe)
                return out;
            Suggestion s;
            s.id = QUuid::createUuid();
            s.node = root->child(0);
            s.tree = tree;
            s.verdict = Verdict::Safe;
            s.action = CleanAction::Trash;
            out.append(s);
            return out;
        };
        AppState state(services);
        state.startScan(ScanConfig{dir, QStringLiteral("Fixture"), std::nullopt, std::nullopt});
        // Set after startScan, so that it replaces the real start, and before the test handles any
        // events, so that the finishing steps see a scan of more than 8 seconds.
        state.scanStarted.set(QDateTime::currentDateTime().addMSecs(-8500));  // as if it ran 8.5 s
        ASSERT_TRUE(waitUntil([&] { return !fakes.notifications->posted.empty(); }));
        const auto& n = fakes.notifications->posted.front();
        EXPECT_EQ(n.id, "scan-finished");
        EXPECT_EQ(n.title, "Finished looking through Fixture");
        EXPECT_EQ(n.action, "open-results");
        // With a safe suggestion only the ending is compared, because the amount in front of it
        // depends on which folder the suggestion names.
        if (withSafe)
            EXPECT_TRUE(n.body.endsWith(" can be safely freed. Click to review.")) << n.body.toStdString();
        else
            EXPECT_EQ(n.body, "Click to see what's taking up space.");
    }
}

TEST(AppStateScan, ShowResultsNowOnlyWhileScanningWithATree)
{
    StateFakes fakes;
    AppState state(fakeServices(fakes));
    state.showResultsNow();
    EXPECT_EQ(state.phase(), Phase::Start);
    // The phase is set without a scan, so the tree is what is missing for the results to be shown.
    state.phase.set(Phase::Scanning);
    state.showResultsNow();  // no tree
    EXPECT_EQ(state.phase(), Phase::Scanning);
}

TEST(AppStateScan, NoWaitWhenNoOverviewIsBeingWritten)
{
    const QString dir = makeFixture();
    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    // The backend never answers, so the test would time out if the scan waited just because a
    // backend can be made. No overview is marked as loading, so there is nothing to wait for.
    services.makeBackend = silentBackend;
    AppState state(services);
    state.startScan(ScanConfig{dir, QStringLiteral("Fixture"), std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));
    EXPECT_FALSE(state.scanWrapUp());
}

TEST(AppStateScan, WaitsForAIOverviewWhenABackendCanBeMade)
{
    const QString dir = makeFixture();
    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    services.makeBackend = silentBackend;
    // Stands in for the overview run, which marks itself as loading.
    AppState* watched = nullptr;
    // The state does not exist yet, because it is made from these services. The pointer is
    // therefore captured by reference and filled in before the scan starts.
    services.onFinishStep = [&watched](const char* step) {
        if (QLatin1String(step) == QLatin1String("showResults"))
            watched->insights().insightsLoading.set(true);
    };
    AppState state(services);
    watched = &state;
    state.startScan(ScanConfig{dir, QStringLiteral("Fixture"), std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return state.scanWrapUp(); }));
    // The last finishing step has run, yet the results are held back while the overview is
    // loading.
    EXPECT_EQ(state.phase(), Phase::Scanning);
    // The overview fails: the wait ends at its next test.
    state.insights().insightsError.set(QStringLiteral("The AI didn't answer."));
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));
    EXPECT_FALSE(state.scanWrapUp());
}
