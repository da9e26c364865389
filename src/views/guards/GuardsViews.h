#pragma once
// The guards area's views in the application's windows: the settings
// window's "Check-ups" tab and the results screen's sheet that keeps an
// item from growing back.
namespace korvane {

struct FeatureViews;

void installGuardsViews(FeatureViews& views);

}  // namespace korvane
