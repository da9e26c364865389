// The scan lifecycle: starting a scan, the progress poll, stopping, clearing
// the previous results and the finishing steps that turn a walked tree into
// the results.
#include "model/addons/AddonHost.h"
#include "model/cleanup/Suggestion.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/FeatureState.h"
#include "model/state/FutureWatch.h"
#include "model/state/StateSettings.h"
#include "platform/DesktopNotifications.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <mutex>

namespace korvane {

namespace {
constexpr int kPollMs = 100;
constexpr int64_t kMailSuggestionMin = 50'000'000;
constexpr double kNotifyAfterSeconds = 8.0;

QString lastScanKey(const QString& path) { return QStringLiteral("lastScanSize:") + path; }

int64_t storedWholeBytes(const QString& key)
{
    const double d = StateSettings::loadDouble(key);
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        return 0;
    return int64_t(std::trunc(d));
}
}  // namespace

struct AppState::ScanRun {
    std::shared_ptr<DiskScanner> scanner;
    ScanConfig config;
    QTimer* poll = nullptr;
    bool walked = false;
    bool measured = false;
    FileNode* root = nullptr;
    std::optional<DiskUsage> usage;
};

void AppState::startScan(const ScanConfig& given)
{
    // The scan root is the real folder: a root given through a link
    // (~/sshlink → ~/.ssh) is scanned, shown and refused as the place it
    // really is, and every node's byte path is then free of links (the
    // no-follow walk relies on it). The title keeps the name the person gave.
    ScanConfig config = given;
    config.path = DiskScanner::realRoot(given.path);
    const bool logical = config.cloud.has_value();
    auto scanner = m_services.makeScanner(config.path, logical);
    // A newer scan ends the older walk at once rather than letting two full
    // walks compete for the disk; the older tree would be dropped anyway.
    if (m_scanner)
        m_scanner->setCancelled(true);
    m_scanner = scanner;
    lastScan.set(config);
    resetResults();
    for (FeatureState* part : m_parts)
        part->scanStarted(config);
    scanTitle.set(config.title);
    scanFiles.set(0);
    scanBytes.set(0);
    scanCurrent.set(config.path);
    scanStarted.set(QDateTime::currentDateTime());

    std::optional<int64_t> expected;
    if (const int64_t stored = storedWholeBytes(lastScanKey(config.path)); stored >= 1)
        expected = stored;
    else if (config.volume)
        expected = std::max<int64_t>(0, config.volume->total - config.volume->available);
    scanExpected.set(expected);
    phase.set(Phase::Scanning);
    if (!m_services.automationOn && m_services.notifications)
        m_services.notifications->requestPermission();

    auto run = std::make_shared<ScanRun>();
    run->scanner = scanner;
    run->config = config;

    // Progress poll: copies the scanner's figures every 0.1 s; a property
    // changes (and redraws) only when its figure did.
    run->poll = new QTimer(this);
    run->poll->setInterval(kPollMs);
    connect(run->poll, &QTimer::timeout, this, [this, scanner] {
        const DiskScanner::Progress p = scanner->progress();  // one lock for all three
        scanFiles.set(p.files);
        scanBytes.set(p.bytes);
        scanCurrent.set(p.current);
    });
    run->poll->start();

    // Hidden-usage measurement; its figure replaces the estimate while this
    // scan is still the current one.
    auto measure = m_services.measureUsage;
    auto volume = config.volume;
    whenFinished(this,
                 QtConcurrent::run([measure, volume]() -> std::optional<DiskUsage> {
                     if (!volume)
                         return std::nullopt;
                     return measure(*volume);
                 }),
                 [this, run](std::optional<DiskUsage> usage) {
                     if (usage && m_scanner == run->scanner)
                         scanExpected.set(usage->expected);
                     run->usage = std::move(usage);
                     run->measured = true;
                     proceedScan(run);
                 });

    // The walk itself.
    const QString path = config.path;
    QThreadPool* pool = QThreadPool::globalInstance();
    whenFinished(this, QtConcurrent::run(pool, [scanner, path] { return scanner->scan(path); }),
                 [this, run](FileNode* root) {
                     run->root = root;
                     run->walked = true;
                     proceedScan(run);
                 });
}

void AppState::proceedScan(const std::shared_ptr<ScanRun>& run)
{
    // The finishing steps always wait for the measurement too.
    if (!run->walked || !run->measured)
        return;
    run->poll->stop();
    run->poll->deleteLater();
    run->poll = nullptr;
    if (m_scanner != run->scanner)
        return;  // a newer scan started: this tree is dropped
    if (run->scanner->cancelled()) {
        phase.set(Phase::Start);
        return;
    }
    finishScan(run->root, run->scanner->tree(), run->config, run->usage);
}

void AppState::stopScan()
{
    if (m_scanner)
        m_scanner->setCancelled(true);
}

std::optional<double> AppState::scanProgress() const
{
    const auto expected = scanExpected();
    if (!expected || *expected < 1)
        return std::nullopt;
    return std::min(0.99, double(scanBytes()) / double(*expected));
}

void AppState::resetResults()
{
    for (FeatureState* part : m_parts)
        part->reset();
    root.set(nullptr);
    focus.set(nullptr);
    hovered.set(nullptr);
    unreadable.set({});
    searchText.set(QString());
    searchResults.set({});  // an empty search finds nothing
    panelTab.set(PanelTab::Glance);
    listFocus.set(std::nullopt);
    clearResultsCaches();
    // Nothing here holds a node of the old tree any more.
    m_tree.reset();
    m_grafted.clear();
}

void AppState::step(const char* name) const
{
    if (m_services.onFinishStep)
        m_services.onFinishStep(name);
}

void AppState::finishScan(FileNode* newRoot, const TreeHandle& newTree, const ScanConfig& config,
                          const std::optional<DiskUsage>& usage)
{
    step("duration");
    scanDuration.set(double(scanStarted().msecsTo(QDateTime::currentDateTime())) / 1000.0);
    {
        std::unique_lock lock(newTree->mutex());
        newTree->setDisplayTitle(newRoot, config.title);
    }

    step("lastScanSize");
    // The walked tree's size, before the hidden space is added.
    StateSettings::saveDouble(lastScanKey(config.path), double(newRoot->size));

    step("volume");
    std::optional<VolumeInfo> fresh;
    if (config.volume) {
        fresh = config.volume;
        for (const VolumeInfo& v : m_services.listVolumes()) {
            if (v.url == config.volume->url) {
                fresh = v;
                break;
            }
        }
    }
    scannedVolume.set(fresh);

    step("hiddenSpace");
    if (fresh)
        addHiddenSpace(newRoot, newTree, *fresh, usage);

    step("root");
    setTree(newTree, newRoot);
    focus.set(newRoot);
    treeVersion.set(treeVersion() + 1);

    step("ruleSuggestions");
    QList<Suggestion> found = m_services.ruleSuggestions(newRoot, newTree);

    step("mailSuggestions");
    for (FileNode* folder : m_services.removedMailFolders(newRoot, newTree)) {
        if (folder->size < kMailSuggestionMin)
            continue;
        Suggestion s;
        s.id = QUuid::createUuid();
        s.node = folder;
        s.tree = newTree;
        s.verdict = Verdict::Caution;
        s.title = QStringLiteral("Thunderbird folder of a removed account");
        s.reason = QStringLiteral(
            "No account in Thunderbird uses this folder anymore, so it's left over from an account you removed. If that "
            "account kept its emails only on this computer (POP), these could be the only copies: open it in the file manager "
            "first if you're not sure.");
        s.action = CleanAction::Trash;
        s.source = Suggestion::Source::Rule;
        found.append(s);
    }

    ScanEnd end;
    end.root = newRoot;
    end.tree = newTree;
    end.config = config;
    end.suggested = std::move(found);

    step("setSuggestions");
    for (FeatureState* part : m_parts)
        part->scanPublished(end);

    step("fullDiskAccess");
    hasFullDiskAccess.set(m_services.fullDiskAccess());

    step("unreadable");
    {
        const QStringList protectedPaths = StateSettings::loadStringList(QStringLiteral("adminProtectedFolders"));
        const QSet<QString> skip(protectedPaths.begin(), protectedPaths.end());
        QList<FileNode*> locked;
        for (FileNode* n : lockedFolders(newRoot)) {
            if (!skip.contains(n->path()))
                locked.append(n);
        }
        unreadable.set(locked);
    }

    step("snapshot");
    // Complete: no folder was locked to the scan (access reads as granted on
    // Linux while other people's and the system's folders stay locked).
    end.complete = lockedFolders(newRoot).isEmpty();
    if (scannedVolume())
        end.diskSize = scannedVolume()->total;
    for (FeatureState* part : m_parts)
        part->scanRecorded(end);

    step("addons");
    m_addons->scanFinished(newRoot, newTree);

    step("notification");
    postScanFinished(config);

    step("advisor");
    if (m_services.noAI)
        printReportIfTesting(QStringLiteral("AI not set up"));
    else if (const auto unavailable = aiUnavailable())
        printReportIfTesting(*unavailable);
    else
        for (FeatureState* part : m_parts)
            part->aiCanReview();

    step("backgroundWork");
    startBackgroundWork(newRoot);

    step("showResults");
    showResults(newRoot);
}

void AppState::postScanFinished(const ScanConfig& config)
{
    if (!m_services.notifications || m_services.appIsActive() || scanDuration() <= kNotifyAfterSeconds)
        return;
    int64_t safe = 0;
    for (const FeatureState* part : m_parts)
        safe += part->safelyFreeable();
    const QString title = QStringLiteral("Finished looking through ") + config.title;
    const QString body = safe >= 1 ? Fmt::bytes(safe) + QStringLiteral(" can be safely freed. Click to review.")
                                   : QStringLiteral("Click to see what's taking up space.");
    auto notifications = m_services.notifications;
    QTimer::singleShot(0, this, [notifications, title, body] {
        notifications->post(QStringLiteral("scan-finished"), title, body, QStringLiteral("open-results"));
    });
}

}  // namespace korvane
