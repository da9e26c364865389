#pragma once
// Finds, in a list of pictures, the look-alike shots of one moment (with the
// one worth keeping), the pictures taken by accident (almost black, blown
// out, without sharp detail), the screenshots and the largest videos.
// Nothing is deleted: the report only proposes.
//
// Stills are taken oldest first in batches of 1500; each batch's pictures
// are looked at in parallel on the photo pool (thumbnail at 360 pixels,
// measure, look-alike fingerprint), then each picture is compared with at
// most the next 30 by time within 180 seconds; a distance below 0.3 joins
// the two. Fingerprints no later picture can reach are dropped, so memory
// stays bounded. There is no quality scorer here, so every score is 0 and
// the "poor and soft" rule (score below −0.55) never fires.
//
// Threads: analyze() blocks; call it off the main thread. Progress and the
// stop request go through the PhotoRun.
#include "model/photos/PhotoItem.h"
#include "model/photos/PhotoPrint.h"
#include "model/photos/PhotoReport.h"

#include <QImage>
#include <functional>
#include <optional>

namespace korvane {

class PhotoRun;
class PhotoSource;

namespace PhotoAnalyzer {

struct Measure {
    double sharp = 1;
    double light = 0.5;
};

// Distance between two looked-at stills; nothing when it can't be told
// (treated as no match). The default compares their fingerprints.
using Distance = std::function<std::optional<double>(const PhotoItem& a, const PhotoPrint& pa,
                                                      const PhotoItem& b, const PhotoPrint& pb)>;

struct Options {
    Distance distance;  // unset: PhotoPrint::distance
};

// Sharpness (variance of the Laplacian) and mean brightness of a grey copy
// 256 pixels on its longer side (at least 8 × 8); (1, 0.5) when no copy
// can be made.
Measure measure(const QImage& image);

PhotoReport analyze(const QList<PhotoItem>& items, const PhotoSource& source, PhotoRun& run,
                    const Options& options = {});

// The constants of the analysis.
inline constexpr int kBatch = 1500;
inline constexpr int kThumbSide = 360;
inline constexpr int kNeighbours = 30;
inline constexpr double kWindowSeconds = 180;
inline constexpr double kCut = 0.3;
inline constexpr int kMaxVideos = 300;
inline constexpr int kMaxGroups = 1000;
inline constexpr int kMaxFailed = 500;

}  // namespace PhotoAnalyzer

}  // namespace korvane
