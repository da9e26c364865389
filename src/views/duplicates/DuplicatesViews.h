#pragma once
// The duplicates area's views in the shared slots.
namespace korvane {

struct FeatureViews;

void installDuplicatesViews(FeatureViews& views);

}  // namespace korvane
