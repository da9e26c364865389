#pragma once
// The automation mode's three switches, read once from the process arguments,
// and its start: the command channel on the session bus, the wait for the
// main window and the parking of the windows.
#include <QString>

#include <functional>

namespace korvane {
class AppState;
}

namespace korvane::TestMode {

bool isOn();         // "--test-window"
bool isRecording();  // "--recording"
bool noAI();         // "--no-ai"

// The state object the automation mode drives (held weakly; null when gone).
AppState* app();
void setApp(AppState* state);

// What the mode does to windows; the window layer fills these in (the model
// has no widgets). An empty hook does nothing.
struct WindowHooks {
    std::function<bool()> hasTitledWindow;
    std::function<void()> park;
    std::function<void()> present;
    std::function<void()> stage;
    std::function<void()> normalLevel;  // every titled window back to the normal level
    std::function<void(const QString&)> snapshot;
    // The first window titled "Google Photos" to 1000 x 760, centred on the
    // screen's free area, then to the front and active.
    std::function<void()> showGooglePhotos;
};
const WindowHooks& windows();

// Opens the channel (one stderr line and no channel without a bus or with the
// name taken), then waits for the main window (at most 40 checks 0.1 s
// apart) and parks. Once per process; main thread.
void start(WindowHooks hooks);
// Whether start() ran (a report run never starts the mode).
bool started();

}  // namespace korvane::TestMode
