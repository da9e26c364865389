#pragma once
// The cloud area's views in the application's windows: the banner above the
// results of a cloud drive's scan. (The start screen's cloud drives row is
// part of the start screen itself.)
namespace korvane {

struct FeatureViews;

void installCloudViews(FeatureViews& views);

}  // namespace korvane
