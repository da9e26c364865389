#pragma once
// The throttle that keeps a growth alert for the same item from repeating:
// one alert per item until it has grown by another 5,000,000,000 bytes past
// the size of its last alert. Kept in the user default "growthAlerted" (JSON
// text: path → bytes), read fresh on every call, shared with the background
// runs (the last writer wins).
#include <QString>
#include <cstdint>

namespace korvane::Alerts {

// Whether an alert for `path` at `size` bytes may be shown now; a yes is recorded.
bool shouldAlert(const QString& path, int64_t size);

}  // namespace korvane::Alerts
