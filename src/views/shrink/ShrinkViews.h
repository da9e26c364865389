#pragma once
// Installs the shrink area's views: the Shrink tab of the side panel, the
// compare pane shown in place of the chart, the shrunk-pair sheet, and the
// real players the comparisons use.
namespace korvane {

struct FeatureViews;
void installShrinkViews(FeatureViews& views);

}  // namespace korvane
