#include "model/automation/TestMode.h"

#include "model/state/AppState.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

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

}  // namespace korvane::TestMode
