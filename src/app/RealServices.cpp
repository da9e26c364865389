/*
 * Fills one StateServices with lambdas that forward to the scan, cleanup, cloud, trash and AI
 * code. The lambdas do their work when the state calls them, while the notifications object, the
 * argument list and the two test-mode flags are set once as the struct is built. QCoreApplication
 * supplies the arguments, so the application object has to exist before realServices() runs.
 * connectAnswerCache() is a separate tie that lasts as long as the settings object it is given.
 */
#include "app/RealServices.h"

#include "ai/AIError.h"
#include "ai/AppSettings.h"
#include "app/StartupDeferral.h"
#include "model/advisor/AIAnswerCache.h"
#include "model/advisor/Prevention.h"
#include "model/automation/TestMode.h"
#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/RunningApps.h"
#include "model/cleanup/UserRuleStore.h"
#include "model/cloud/PlaceholderSizes.h"
#include "model/scan/Admin.h"
#include "model/scan/FullDiskAccess.h"
#include "model/scan/Volumes.h"
#include "model/trash/TrashInfo.h"
#include "model/insights/Insights.h"
#include "platform/DesktopNotifications.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace korvane {

StateServices realServices()
{
    StateServices s;
    s.listVolumes = [] { return Volumes::list(); };
    s.measureUsage = [](const VolumeInfo& v) { return DiskUsage::measure(v); };
    s.fullDiskAccess = [] { return FullDiskAccess::probe(); };
    s.cloudDrives = [] { return CloudDrive::all(); };
    s.makeScanner = [](const QString& path, bool logical) {
        auto scanner = DiskScanner::forPath(path, logical);
        // A cloud scan counts Nextcloud's online-only placeholders at their size in the cloud.
        if (logical)
            scanner->setSizeOverride(PlaceholderSizes::forScan(path));
        return scanner;
    };
    s.loadUserRules = [] { return UserRuleStore::load(); };
    s.saveUserRules = [](const std::vector<UserRule>& rules) { UserRuleStore::save(rules); };
    s.ruleSuggestions = [](FileNode* root, const TreeHandle& tree) {
        // The running programs are read anew on each call, so a later call judges the tree against
        // what runs then.
        const CandidateFinder::Result found = CandidateFinder::find(root, RunningApps::now(), tree);
        return QList<Suggestion>(found.rules.begin(), found.rules.end());
    };
    s.effectiveAction = [](const Suggestion& sg) { return sg.effectiveAction(); };
    s.removedMailFolders = [](FileNode* root, const TreeHandle& tree) { return MailAccounts::annotate(root, tree); };
    s.makeBackend = [] { return AppSettings::shared().makeBackend(); };
    // Starting the search's shell waits until the window has painted (see
    // StartupDeferral.h); where nothing releases it (tests and benchmarks
    // that make a state), no shell starts.
    s.detectCLIIfNeeded = [] { StartupDeferral::shared().run([] { AppSettings::shared().detectCLIIfNeeded(); }); };
    s.claudeCodePath = [] { return Prevention::claudeCodePath(AppSettings::shared()); };
    s.watchAIConnection = [](QObject* context, std::function<void()> changed) {
        AppSettings* settings = &AppSettings::shared();
        // The list compiles only while the three signals share one signature. With `context` as
        // the receiver, Qt drops the connections when it is destroyed, so `changed` isn't called
        // for an owner that has gone.
        for (auto signal : {&AppSettings::backendChanged, &AppSettings::cliPathChanged, &AppSettings::hasAPIKeyChanged})
            QObject::connect(settings, signal, context, changed);
    };
    s.scanTrash = [] {
        TrashInfo::Sources sources;
        // Handed over as a function, so the volumes are listed when it is called, not when the
        // sources are set up.
        sources.mountPoints = [] {
            QStringList tops;
            for (const VolumeInfo& v : Volumes::list())
                tops.append(v.path());
            return tops;
        };
        return TrashInfo::scan(sources);
    };
    s.adminScan = [](const QStringList& paths) {
        AdminScanOutcome o;
        // Only Admin::Failure is turned into an outcome, with its description as the text; another
        // exception would pass through to the caller. `ok` becomes true only after the scan has
        // returned.
        try {
            Admin::ScanResult r = Admin::scan(paths);
            o.ok = true;
            o.tree = r.tree;
            for (auto it = r.trees.begin(); it != r.trees.end(); ++it)
                o.trees.insert(it.key(), it.value());
            // Only the paths that failed are passed on, not the values stored with them.
            o.errorPaths = r.errors.keys();
        } catch (const Admin::Failure& failure) {
            o.failure = failure.description();
        }
        return o;
    };
    s.adminLog = [](const QString& line) { Admin::log({line}); };
    s.notifications = platform::makeDesktopNotifications();
    s.appIsActive = [] {
        // The check-up and the guard pass run with a plain QCoreApplication. The cast then gives
        // null and the answer is false, without asking for a GUI state.
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    s.arguments = QCoreApplication::arguments();
    s.automationOn = TestMode::isOn();
    s.noAI = TestMode::noAI();
    return s;
}

void connectAnswerCache(AppSettings& settings)
{
    // The settings object is sender and context at once, so the connection ends with it. A second
    // call for the same object would add a second connection.
    QObject::connect(&settings, &AppSettings::answersOutdated, &settings, [] { AIAnswerCache::clear(); });
}

}  // namespace korvane
