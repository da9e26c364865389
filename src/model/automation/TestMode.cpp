/*
 * Runs the automation mode's start sequence and holds its process-wide state in statics that the
 * small accessors hand out. start() stores the window hooks first, opens the bus channel next and
 * then queues the wait for the main window. The channel's snapshot callback and the wait both
 * fetch the hooks through hooks() when they run, so the hooks have to be in place before either
 * can fire.
 */
#include "model/automation/TestMode.h"

#include "model/automation/AutomationCommands.h"
#include "model/state/AppState.h"
#include "platform/AutomationBus.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace korvane::TestMode {

namespace {
bool hasArgument(const char* arg)
{
    const QStringList args = QCoreApplication::arguments();
    return args.contains(QLatin1String(arg));
}
}  // namespace

bool isOn()
{
    // Filled on the first call and fixed for the rest of the run. That call needs an existing
    // QCoreApplication: without one the argument list is empty and the answer would stay false.
    static const bool on = hasArgument("--test-window");
    return on;
}

bool isRecording()
{
    static const bool on = hasArgument("--recording");
    return on;
}

namespace {
QPointer<AppState>& driven()
{
    static QPointer<AppState> state;
    return state;
}
}  // namespace

AppState* app() { return driven(); }
void setApp(AppState* state) { driven() = state; }

bool noAI()
{
    static const bool on = hasArgument("--no-ai");
    return on;
}

namespace {
WindowHooks& hooks()
{
    static WindowHooks h;
    return h;
}
bool g_started = false;

// Looks for the main window up to 40 times, 0.1 s apart, then parks.
void waitForMainWindow(int checksLeft)
{
    const WindowHooks& h = hooks();
    // Counting from 40, the last check comes at 1, after 39 waits or about 3.9 s, and parks even
    // if no titled window turned up. An unset hasTitledWindow hook counts as no window.
    if ((h.hasTitledWindow && h.hasTitledWindow()) || checksLeft <= 1) {
        if (h.park)
            h.park();
        return;
    }
    QTimer::singleShot(100, qApp, [checksLeft] { waitForMainWindow(checksLeft - 1); });
}
}  // namespace

const WindowHooks& windows() { return hooks(); }
bool started() { return g_started; }

void start(WindowHooks windowHooks)
{
    // A second call's hooks are dropped; the first ones stay.
    if (g_started)
        return;
    g_started = true;
    hooks() = std::move(windowHooks);
    // Commands are served from now on, also before the window is on screen.
    static std::unique_ptr<platform::AutomationBus> channel;
    channel = std::make_unique<platform::AutomationBus>(
        QDBusConnection::sessionBus(), [](const QString& text) { automation::perform(text); },
        [](const QString& text) {
            if (hooks().snapshot)
                hooks().snapshot(text);
        });
    QString error;
    if (!channel->open(&error)) {
        std::fprintf(stderr, "Korvane: %s\n", error.toLocal8Bit().constData());
        channel.reset();
    } else {
        // Given up while the bus connection still exists, not at static
        // destruction after it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { channel.reset(); });
    }
    QTimer::singleShot(0, qApp, [] { waitForMainWindow(40); });
}

}  // namespace korvane::TestMode
