// Process entry: answers "--help", "--version" and unknown arguments, then
// picks the launch mode from the arguments before anything else exists. The
// check-up and the guard pass run one task and exit 0 (1 when the folder
// named can't be read), the privileged scan exits with its own status,
// anything else starts the windowed application. Only the privileged scan
// runs as the administrator.
#include "app/AdminScanMode.h"
#include "app/KorvaneApp.h"
#include "app/LaunchMode.h"
#include "platform/MemoryRelease.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Before any thread exists: fewer arenas keep less freed memory after a job.
    korvane::platform::boundMallocArenas();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // "--help", "--version" and arguments Korvane doesn't know are answered
    // before any mode starts (and without a display).
    if (const auto answer = korvane::answerArguments(arguments))
        return korvane::tell(*answer);
    const korvane::LaunchMode mode = korvane::chooseLaunchMode(arguments);
    if (mode == korvane::LaunchMode::AdminScan) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
        return korvane::runAdminScanMode(QCoreApplication::arguments());
    }
    if (const auto status = korvane::refuseAdministrator())
        return *status;
    // A folder named to scan that can't be read is a failure, never an empty report.
    if (const auto refused = korvane::refuseUnreadableFolder(mode, arguments))
        return korvane::tell(*refused);
    if (mode == korvane::LaunchMode::Checkup || mode == korvane::LaunchMode::Watch) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
        return korvane::runWaitingMode(mode, arguments);
    }

    // A report run shows nothing: it needs no display, so it also runs over
    // ssh and from cron.
    if (arguments.contains(QStringLiteral("--print-report")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Automation drives window positions, which Wayland ignores: with X also
    // at hand, an automation run takes X.
    if (arguments.contains(QStringLiteral("--test-window")) && !qEnvironmentVariableIsEmpty("DISPLAY")
        && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The Google Photos window's web page shares the application's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(QStringLiteral("korvane"));
    // One windowed Korvane per session: a second launch brings the first forward.
    // A report run or an automation run is its own process and is never
    // handed over.
    korvane::platform::SingleInstance instance;
    const bool ownRun = arguments.contains(QStringLiteral("--print-report"))
        || arguments.contains(QStringLiteral("--test-window"));
    if (!ownRun && !instance.claim() && instance.forward())
        return 0;
    korvane::KorvaneApp korvaneApp;
    korvaneApp.listenTo(instance);
    korvaneApp.start();
    return app.exec();
}
