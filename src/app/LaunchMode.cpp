#include "app/LaunchMode.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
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
// One pass of each mode. Stand-ins until the check-up area brings the real
// runs; they must never need the main thread, which waits below.
void checkupRun(bool dryRun)
{
    (void)dryRun;
}
void watchRun() {}
}  // namespace

int runWaitingMode(LaunchMode mode, const QStringList& arguments)
{
    std::function<void()> work;
    if (mode == LaunchMode::Checkup) {
        const bool dryRun = arguments.contains(QStringLiteral("--dry-run"));
        work = [dryRun] { checkupRun(dryRun); };
    } else if (mode == LaunchMode::Watch) {
        work = [] { watchRun(); };
    } else {
        return 0;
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
    return 0;
}

}  // namespace korvane
