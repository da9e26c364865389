#pragma once
// The add-ons area's views in the shared slots.
namespace korvane {

struct FeatureViews;

void installAddonsViews(FeatureViews& views);

}  // namespace korvane
