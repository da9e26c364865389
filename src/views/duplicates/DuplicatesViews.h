#pragma once
// Installs the duplicates and folder-compression views: the side panel's
// Shrink tab (its Folders and Duplicates parts).

namespace korvane {

struct FeatureViews;

void installDuplicatesViews(FeatureViews& views);

}  // namespace korvane
