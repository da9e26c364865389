#include "app/WindowEntry.h"

#include "app/AppDelegate.h"
#include "app/KorvaneApp.h"
#include "platform/FontMatchesAhead.h"
#include "platform/Module.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QOpenGLContext>
#include <QStringList>
#include <QThread>

#include <optional>
#include <thread>

// Qt's application-wide OpenGL share context (exported by Qt GUI; the
// header declaring it is private).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {
// The Google Photos window's web page shares the application's OpenGL
// contexts. Qt makes that shared context with the application when asked
// beforehand, which loads the graphics driver before the first paint; the
// window never needs it, so it is made when the web view's part loads,
// as Qt would have made it (the attribute set, one context with the default
// format), on the window's thread. It is kept until the process ends: the
// web pages may use it until the very end. (Qt notes once on standard error
// that the attribute is best set before the application exists; it is
// honoured, and without it the web page's drawing fails to share.)
void makeWebShareContext()
{
    if (!qApp || qt_gl_global_share_context() || QThread::currentThread() != qApp->thread())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (context->create())
        qt_gl_set_global_share_context(context);
    else
        delete context;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int korvane_run_window(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool reportRun = korvane::AppDelegate::isReportRun(arguments);
    const bool automationRun = arguments.contains(QStringLiteral("--test-window"));
    // A report run shows nothing: it needs no display, so it also runs over
    // ssh and from cron.
    if (reportRun)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Automation drives window positions, which Wayland ignores: with X also
    // at hand, an automation run takes X.
    if (automationRun && !qEnvironmentVariableIsEmpty("DISPLAY")
        && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    korvane::platform::beforeModuleLoads("web", makeWebShareContext);
    QApplication app(argc, argv);
    // The fonts the last start screen drew with are matched by fontconfig
    // while the state is made (see FontMatchesAhead.h); a report run draws
    // nothing. Joined before the application (and with it Qt's font
    // configuration) goes.
    std::optional<korvane::platform::FontMatchesAhead> fontMatches;
    if (!reportRun)
        fontMatches.emplace();
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(QStringLiteral("korvane"));
    // Listing the installed fonts (a few milliseconds) is left to a worker
    // while the single-instance check and the state are made; the theme's
    // first font waits for it only if it isn't done. Qt's font database is
    // safe from any thread. Joined before the application goes.
    std::jthread fontList([] { QFontDatabase::families(); });
    // One windowed Korvane per session: a second launch brings the first forward.
    // A report run or an automation run is its own process and is never
    // handed over.
    korvane::platform::SingleInstance instance;
    if (!reportRun && !automationRun && !instance.claim() && instance.forward())
        return 0;
    korvane::KorvaneApp korvaneApp;
    korvaneApp.listenTo(instance);
    korvaneApp.start();
    return app.exec();
}
