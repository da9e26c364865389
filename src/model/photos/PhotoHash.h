#pragma once
// The 64-bit difference hash of a picture and the copy key built from it.
// The hash compares neighbouring pixels of a 9 × 8 grey copy (aspect not
// kept): row by row from the top, pair by pair from the left, a bit set when
// the left pixel is strictly darker; the first pair of the first row lands
// in the highest bit. A uniform picture hashes to 0.
// Threads: any.
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane {

namespace PhotoHash {

// Nothing when the grey copy can't be made (a null image).
std::optional<uint64_t> dHash(const QImage& image);
// "<ratio>-<hash>": width ÷ height × 20 rounded half away from zero (0 when
// the height is not above 0), then the hash in lower-case hex without
// leading zeros.
QString copyKey(int width, int height, uint64_t hash);
// Number of differing bits.
int distance(uint64_t a, uint64_t b);
// The image drawn over black where it is transparent (as a grey bitmap
// drawn from a zero-filled start would show it), in an opaque format.
QImage opaqueOnBlack(const QImage& image);

}  // namespace PhotoHash

}  // namespace korvane
