#pragma once
// The automation mode's three switches, read once from the process arguments.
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

}  // namespace korvane::TestMode
