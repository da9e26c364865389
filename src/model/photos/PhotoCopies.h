#pragma once
// Exact copies among stills: pictures with the same copy key (proportion
// and difference hash of a 64-pixel preview) form a group, unless their
// dates read like a burst of separate shots (every gap between neighbouring
// dates from 0.5 to 180 seconds inclusive). The keeper prefers a favourite,
// then the larger file, then the earlier date; groups come largest saving
// first.
// Threads: findDuplicates() blocks; call it off the main thread. Keys are
// made in parallel on the photo pool, each into its own slot.
#include "model/photos/PhotoGroup.h"

namespace korvane {

class PhotoRun;
class PhotoSource;

namespace PhotoCopies {

inline constexpr int kHashSide = 64;

QList<PhotoGroup> findDuplicates(const QList<PhotoItem>& stills, const PhotoSource& source, PhotoRun& run);
// Whether sorted-or-not dates make a burst (every neighbouring gap within 0.5…180 s).
bool isBurst(QList<double> dates);
// The copy group's keeper: favourite, then larger, then earlier; first on a full tie.
int copyKeeper(const QList<PhotoItem>& items);

}  // namespace PhotoCopies

}  // namespace korvane
