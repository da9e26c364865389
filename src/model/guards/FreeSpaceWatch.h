#pragma once
// Notices when the free space of the start-up disk falls fast: each watch
// pass hands in the free space of that moment; a fall of 10,000,000,000
// bytes or more since the oldest sample of the last 24 hours is answered,
// at most once in 24 hours. Samples of the last 48 hours are kept in the
// user default "freeSpaceSamples" (JSON text: [[seconds, bytes], …]), the
// last report's time in "freeSpaceLastAlert"; both are read fresh on every
// call. Any thread.
#include <cstdint>
#include <optional>

class QDateTime;

namespace korvane::FreeSpaceWatch {

// Records `available` at the clock's now; the drop to report, or nothing.
std::optional<int64_t> sample(int64_t available);

}  // namespace korvane::FreeSpaceWatch
