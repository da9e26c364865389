#pragma once
// Installs the cleanup advisor's views: the Clean Up side-panel tab and the
// settings window's Rules tab.
namespace korvane {

struct FeatureViews;

void installAdvisorViews(FeatureViews& views);

}  // namespace korvane
