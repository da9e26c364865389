#pragma once
// The apps area's views: the side panel's Apps tab.
namespace korvane {
struct FeatureViews;
void installAppsViews(FeatureViews& views);
}  // namespace korvane
