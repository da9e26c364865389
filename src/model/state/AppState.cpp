// Start-up of the state object, its persisted display settings, the
// notification-action observer, the pending cloud eviction loop and the scan
// named on the command line.
#include "model/state/AppState.h"

#include "model/addons/AddonHost.h"
#include "model/advisor/AdvisorState.h"
#include "model/apps/AppsState.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/guards/GuardsState.h"
#include "model/insights/InsightsState.h"
#include "model/shrink/ShrinkState.h"
#include "model/trash/TrashState.h"
#include "model/automation/TestMode.h"
#include "model/guards/CheckupSummary.h"
#include "model/guards/SizeSnapshot.h"
#include "model/insights/Insights.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/Fmt.h"
#include "model/state/InAppNotifications.h"
#include "model/state/StateSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {
constexpr int kEvictionIntervalMs = 120 * 1000;

// Whole bytes from a stored floating-point figure; anything that is not a
// finite number inside the signed 64-bit range counts as absent (0).
int64_t wholeBytes(double d)
{
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        return 0;
    return int64_t(std::trunc(d));
}
}  // namespace

AppState::AppState(StateServices services, QObject* parent)
    : StateNotifier(parent), m_services(std::move(services))
{
    // Each part gets the context and, made before it, the parts it needs.
    // The advisor's keep rules trim lists of two parts made after it (they
    // need its rules): it is told how once they exist.
    FeatureContext& context = makeContext();
    m_cloud = std::make_unique<CloudState>(context);
    m_advisor = std::make_unique<AdvisorState>(context, *m_cloud);
    m_trash = std::make_unique<TrashState>(context, *m_advisor, *m_cloud);
    m_guards = std::make_unique<GuardsState>(context, *m_trash);
    m_apps = std::make_unique<AppsState>(context, *m_trash);
    m_shrink = std::make_unique<ShrinkState>(context, *m_advisor, *m_cloud, *m_trash);
    m_duplicates = std::make_unique<DuplicatesState>(context, *m_shrink, *m_cloud, *m_trash);
    m_insights = std::make_unique<InsightsState>(context, *m_advisor, *m_duplicates, *m_shrink, *m_guards, *m_cloud,
                                                 *m_trash);
    m_advisor->dropKeptElsewhere = [this](const std::vector<UserRule>& keeps) {
        m_insights->dropCoveredBy(keeps);
        m_shrink->dropCoveredBy(keeps);
    };
    m_advisor->onRunFinished = [this](const std::optional<QString>& error) { printReportIfTesting(error); };
    // The order the parts are asked in: as the results come, the big files'
    // search starts before the duplicates search (insights before duplicates).
    m_parts = {m_advisor.get(), m_apps.get(), m_cloud.get(), m_guards.get(), m_insights.get(), m_duplicates.get(),
               m_shrink.get(), m_trash.get()};
    // Initial values in declaration order; only the steps that read
    // something are spelled out, the rest are the members' defaults.
    volumes.set(m_services.listVolumes());
    hasFullDiskAccess.set(m_services.fullDiskAccess());
    scanStarted.set(QDateTime::currentDateTime());
    if (auto style = StateSettings::loadSetting<ChartStyle>(QStringLiteral("chartStyle")))
        chartStyle.init(*style);
    // The rule store runs the one-time move of the former product's
    // settings, so everything read below sees the moved values.
    m_advisor->userRules.init(m_services.loadUserRules());
    m_cloud->cloudDrives.set(m_services.cloudDrives());
    loadPersisted();
    m_addons = new AddonHost(this);

    // 2. The command-line AI tool is looked for in the background.
    m_services.detectCLIIfNeeded();
    // 3. The automation mode drives this object.
    if (m_services.automationOn)
        TestMode::setApp(this);
    // 4. The add-on host's weak link back, then the enabled add-ons start.
    m_addons->app = this;
    m_addons->startEnabled();
    // 5. Pending cloud evictions.
    if (m_services.runEvictionLoop)
        startEvictionLoop();
    // 6. Clicked notifications: only "review-checkup" is answered here.
    connect(&InAppNotifications::instance(), &InAppNotifications::posted, this,
            [this](InAppEvent event, const QVariantMap& info) {
                if (event != InAppEvent::NotificationAction)
                    return;
                const QVariant action = info.value(QStringLiteral("action"));
                if (action.typeId() == QMetaType::QString && action.toString() == QLatin1String("review-checkup"))
                    reviewCheckup();
            });
    // 7. "--scan <path>".
    scanFromCommandLine();
}

AppState::~AppState()
{
    // A walk still running has nobody left to report to.
    if (m_scanner)
        m_scanner->setCancelled(true);
    // The window closes: history entries not yet in the history file (the
    // journal could not take them, or their batch was not due) are saved now.
    m_trash->savePendingHistory();
}

void AppState::loadPersisted()
{
    // Loading never writes a setting back: a stored value that does not
    // decode stays in place until the person changes the setting.
    totalFreed.set(wholeBytes(StateSettings::loadDouble(QStringLiteral("totalFreed"))));
    m_trash->loadHistory();
}

void AppState::persistChartStyle(StateNotifier&, const ChartStyle& v)
{
    StateSettings::saveSetting(v, QStringLiteral("chartStyle"));
}

void AppState::startEvictionLoop()
{
    // The loop touches only the user defaults and the files it evicts, never
    // this object; each pass runs on the pool, the first at once.
    auto pass = [] { (void)QtConcurrent::run([] { (void)PendingUploads::process(); }); };
    pass();
    m_evictionTimer = new QTimer(this);
    m_evictionTimer->setInterval(kEvictionIntervalMs);
    m_evictionTimer->setTimerType(Qt::VeryCoarseTimer);
    connect(m_evictionTimer, &QTimer::timeout, this, pass);
    m_evictionTimer->start();
}

void AppState::reviewCheckup()
{
    Checkup::dismissSummary();
    if (phase() == Phase::Scanning)
        return;
    for (const VolumeInfo& v : volumes()) {
        if (v.isRoot) {
            startScan(ScanConfig{v.path(), v.name, v, std::nullopt});
            return;
        }
    }
}

void AppState::scanFromCommandLine()
{
    const QStringList& args = m_services.arguments;
    const qsizetype at = args.indexOf(QStringLiteral("--scan"), 1);
    if (at < 1 || at + 1 >= args.size())
        return;
    const QString path = Fmt::expandTilde(args.at(at + 1));
    // Runs once creation has returned, so whoever made the state sees it
    // before the scan starts.
    QTimer::singleShot(0, this, [this, path] {
        for (const VolumeInfo& v : volumes()) {
            if (v.path() == path) {
                startScan(ScanConfig{v.path(), v.name, v, std::nullopt});
                return;
            }
        }
        scanFolder(path);
    });
}

void AppState::scanFolder(const QString& given)
{
    // A trailing "/" ("~/", "/data/photos/") would leave no last component
    // to name the scan after.
    const QString path = QDir::cleanPath(Fmt::expandTilde(given));
    // The home named through a link is still the home (both in their real form).
    const bool isHome = path == Fmt::home() || DiskScanner::realRoot(path) == Fmt::home();
    const QString title = isHome ? QStringLiteral("Home") : QFileInfo(path).fileName();
    startScan(ScanConfig{path, title.isEmpty() ? path : title, std::nullopt, std::nullopt});
}

void AppState::setTree(TreeHandle tree, FileNode* newRoot)
{
    // The new handle is taken before the root changes, so observers of
    // `root` can rely on tree() at once.
    TreeHandle previous = std::exchange(m_tree, std::move(tree));
    std::vector<TreeHandle> grafted = std::exchange(m_grafted, {});
    root.set(newRoot);
}

bool AppState::isInTree(const FileNode* node) const
{
    FileNode* r = root();
    if (!node || !r || !m_tree)
        return false;
    bool owned = m_tree->owns(node);
    for (const TreeHandle& t : m_grafted)
        owned = owned || t->owns(node);
    if (!owned)
        return false;
    // The node's memory is this tree's, so its parent chain is readable. A
    // node taken out of its parent's list may keep its parent link; it is
    // out all the same.
    const FileNode* n = node;
    for (; n->parent; n = n->parent) {
        const auto kids = n->parent->children();
        if (std::find(kids.begin(), kids.end(), n) == kids.end())
            return false;
    }
    return n == r;
}

}  // namespace korvane
