#include "app/WindowEntry.h"

#include "app/KorvaneApp.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QStringList>

extern "C" __attribute__((visibility("default"))) int korvane_run_window(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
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
