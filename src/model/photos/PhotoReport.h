#pragma once
// The result of one photo analysis: counts, look-alike groups, screenshots,
// pictures taken by accident and the largest videos. Made once per analysis
// and replaced whole; the trash rebuilds the groups it touches.
#include "model/photos/PhotoGroup.h"

namespace korvane {

struct PhotoReport {
    int count = 0;           // items given, stills and videos
    int64_t totalBytes = 0;  // sum of their sizes
    int analyzed = 0;        // stills whose batch was completed (== stills unless stopped)
    int stills = 0;
    QList<PhotoGroup> similar;       // at most 1000, largest saving first
    QList<PhotoItem> screenshots;    // oldest first
    QList<PhotoItem> failed;         // taken by accident, least sharp first, at most 500
    QList<PhotoItem> videos;         // largest first, at most 300

    friend bool operator==(const PhotoReport&, const PhotoReport&) = default;
};

}  // namespace korvane
