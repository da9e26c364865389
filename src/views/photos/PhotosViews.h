#pragma once
// The online photo library's views in the shared slots: the content of the
// "Google Photos" window over the one shared model and its web session.
namespace korvane {

struct FeatureViews;

void installPhotosViews(FeatureViews& views);

}  // namespace korvane
