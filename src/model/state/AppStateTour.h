#pragma once
// The onboarding tour's operations on the application state: it starts on
// the results screen, steps map → overview → tabs, and stores "tourSeen"
// when it ends or is skipped.
namespace korvane {

class AppState;

// Only on the results screen: the Overview tab, then the first step.
void showTour(AppState& state);
// The next step; after the last one the tour ends.
void advanceTour(AppState& state);
// Hides the tour and remembers it was seen.
void endTour(AppState& state);
// Whether a tour was finished or skipped before ("tourSeen").
bool tourSeen();

}  // namespace korvane
