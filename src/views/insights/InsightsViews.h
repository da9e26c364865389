#pragma once
// Installs the insights area's side-panel tabs: "Overview" (GlancePanel)
// and "Worth a Look" (BigOldPanel).
namespace korvane {
struct FeatureViews;
void installInsightsViews(FeatureViews& views);
}  // namespace korvane
