#pragma once
// A picture's look-alike fingerprint and the distance between two. The
// fingerprint is the low-frequency part of a 32 × 32 grey copy's cosine
// transform (8 × 8 coefficients without the constant one, scaled to unit
// length, so brightness and contrast changes barely move it) plus the mean
// and spread of each colour channel of a small copy. The distance is a
// weighted Euclidean one, scaled so that shots of one moment (a slightly
// moved frame, a re-encoded copy, ±10 % light, a mild blur) fall below the
// analyser's 0.3 cut and other scenes above it.
// Threads: any.
#include <QImage>
#include <array>
#include <optional>

namespace korvane {

struct PhotoPrint {
    static constexpr int kShape = 63;   // cosine coefficients used
    static constexpr int kColour = 6;   // mean and spread of R, G, B
    std::array<float, kShape> shape{};  // unit length, or all zero for a flat picture
    std::array<float, kColour> colour{};

    // Nothing for a null image.
    static std::optional<PhotoPrint> of(const QImage& image);
    static double distance(const PhotoPrint& a, const PhotoPrint& b);
};

}  // namespace korvane
