#pragma once
// The one place where every feature area hands its views to the windows
// (FeatureViews). Runs once at start-up, before the main window is made.

namespace korvane {

struct FeatureViews;

void installFeatureViews(FeatureViews& views);

}  // namespace korvane
