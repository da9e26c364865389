#include "app/LaunchMode.h"

#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/RunningApps.h"
#include "model/cleanup/UserRuleStore.h"
#include "model/guards/BackgroundRun.h"
#include "model/guards/CheckupRun.h"
#include "model/guards/Watcher.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/Fmt.h"
#include "model/scan/FullDiskAccess.h"
#include "model/scan/RunningApp.h"
#include "model/scan/Volumes.h"
#include "platform/BackgroundNotifier.h"
#include "platform/SingleInstance.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <cstdio>
#include <functional>

namespace korvane {

LaunchMode chooseLaunchMode(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--checkup")))
        return LaunchMode::Checkup;
    if (arguments.contains(QStringLiteral("--watch")))
        return LaunchMode::Watch;
    if (arguments.contains(QStringLiteral("--admin-scan")))
        return LaunchMode::AdminScan;
    return LaunchMode::Windowed;
}

namespace {
// How long a run that posted stays to hand a click on to the windowed app.
constexpr int kListenMs = 30 * 60 * 1000;

// Nobody holds the single-instance name: start the windowed program and
// hand it the action once it has claimed the name.
void startWindowedWith(const QString& action)
{
    if (!QProcess::startDetached(RunningApp::realPath(), {}))
        return;
    platform::SingleInstance instance;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20'000 && !instance.forward(action))
        QThread::msleep(250);
}

BackgroundRun realBackgroundRun(platform::BackgroundNotifier& notifier)
{
    BackgroundRun run;
    run.listVolumes = [] { return Volumes::list(); };
    run.fullDiskAccess = [] { return FullDiskAccess::probe(); };
    run.scan = [](const QString& path, TreeHandle& tree) {
        auto scanner = DiskScanner::forPath(path, false);
        FileNode* root = scanner->scan(path);
        tree = scanner->tree();
        return root;
    };
    run.loadUserRules = [] { return UserRuleStore::load(); };
    // The running applications as they were at launch (taken on the main thread).
    const RunningApps running = RunningApps::now();
    run.ruleSuggestions = [running](FileNode* root, const TreeHandle& tree) {
        const CandidateFinder::Result found = CandidateFinder::find(root, running, tree);
        return QList<Suggestion>(found.rules.begin(), found.rules.end());
    };
    run.effectiveAction = [](const Suggestion& s) { return s.effectiveAction(); };
    run.notify = [&notifier](const QString& id, const QString& title, const QString& body, const QString& action) {
        notifier.post(id, title, body, action);
    };
    run.print = [](const QString& text) {
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    };
    run.home = Fmt::home();
    return run;
}
}  // namespace

int runWaitingMode(LaunchMode mode, const QStringList& arguments)
{
    if (mode != LaunchMode::Checkup && mode != LaunchMode::Watch)
        return 0;
    platform::BackgroundNotifier notifier(QDBusConnection::sessionBus(),
                                          QString::fromLatin1(platform::SingleInstance::kService), &startWindowedWith);
    const BackgroundRun services = realBackgroundRun(notifier);
    std::function<void()> work;
    if (mode == LaunchMode::Checkup) {
        const bool dryRun = arguments.contains(QStringLiteral("--dry-run"));
        work = [&services, &arguments, dryRun] { Checkup::run(arguments, dryRun, services); };
    } else {
        work = [&services] { Watcher::run(services); };
    }
    // One low-priority task; the main thread waits for it without a time-out,
    // so the process never ends while the task runs.
    QSemaphore done(0);
    QThread* worker = QThread::create([&] {
        work();
        done.release();
    });
    worker->start(QThread::LowPriority);
    done.acquire();
    worker->wait();
    delete worker;
    notifier.listen(kListenMs);
    return 0;
}

}  // namespace korvane
