// Process entry: answers "--help", "--version" and unknown arguments, then
// picks the launch mode from the arguments before anything else exists. The
// check-up and the guard pass run one task and exit 0 (1 when the folder
// named can't be read), the privileged scan exits with its own status,
// anything else starts the windowed application from libkorvane_core.so
// (loaded only then, so the background runs start without the window's
// libraries). Only the privileged scan runs as the administrator.
#include "app/AdminScanMode.h"
#include "app/LaunchMode.h"
#include "platform/FontSetupAhead.h"
#include "platform/MemoryRelease.h"
#include "platform/Module.h"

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

    // Everything else opens the window (or runs a report or automation),
    // from the library that holds it. The font configuration its theme
    // needs first is read meanwhile.
    const korvane::platform::FontSetupAhead fonts;
    try {
        using Run = int (*)(int, char**);
        const char* library = "core";
        auto run = reinterpret_cast<Run>(korvane::platform::moduleSymbol(
            library, "korvane_run_window", korvane::platform::ModuleBinding::AsCalled));
        return run(argc, argv);
    } catch (const korvane::platform::ModuleMissing& e) {
        return korvane::tell({1, {}, QString::fromUtf8(e.what()) + QLatin1Char('\n')});
    }
}
