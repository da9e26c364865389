/*
 * Turns a picture into 69 numbers and measures how far apart two such sets are. The image is
 * flattened once and shrunk twice: a 32 × 32 grey copy gives the shape part, a 16 × 16 colour copy
 * the colour part. Comparing needs only the finished prints, so pictures can be dropped once
 * theirs are made. The cosine table is the one piece of shared state, filled on first use and only
 * read afterwards.
 */
#include "model/photos/PhotoPrint.h"

#include "model/photos/PhotoHash.h"

#include <cmath>

namespace korvane {

namespace {

constexpr int kGrid = 32;
constexpr int kLow = 8;

// The weights were set on generated scenes (bench/photo_analysis
// --calibrate): moved, re-encoded, re-lit and softened copies of one scene
// measured 0.02–0.2, different scenes 0.45 and more.
constexpr double kShapeWeight = 0.5;
// Two unit-length shapes are at most 2 apart, so shape adds at most 0.5 × 2 = 1. A shift of all
// three channel means by 0.1 gives 1.5 × √0.03 ≈ 0.26 by itself.
constexpr double kColourWeight = 1.5;

const std::array<std::array<float, kGrid>, kLow>& cosines()
{
    // A function-local static is initialised once even when several threads arrive together, so no
    // lock is needed here.
    static const auto table = [] {
        std::array<std::array<float, kGrid>, kLow> t{};
        for (int u = 0; u < kLow; ++u)
            for (int x = 0; x < kGrid; ++x)
                t[u][x] = float(std::cos((2.0 * x + 1.0) * u * M_PI / (2.0 * kGrid)));
        return t;
    }();
    return table;
}

}  // namespace

std::optional<PhotoPrint> PhotoPrint::of(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage opaque = PhotoHash::opaqueOnBlack(image);
    const QImage grey = opaque.scaled(kGrid, kGrid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    const QImage small = opaque.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    if (grey.isNull() || small.isNull())
        return std::nullopt;

    PhotoPrint p;
    const auto& c = cosines();
    // Separable transform: rows first (32 × 8), then columns (8 × 8).
    float rows[kGrid][kLow];
    for (int y = 0; y < kGrid; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int u = 0; u < kLow; ++u) {
            float s = 0;
            for (int x = 0; x < kGrid; ++x)
                s += float(line[x]) / 255.0f * c[u][x];
            rows[y][u] = s;
        }
    }
    int k = 0;
    double norm = 0;
    for (int v = 0; v < kLow; ++v)
        for (int u = 0; u < kLow; ++u) {
            // This coefficient is the plain sum of the grey values, so it carries brightness only.
            // Skipping it leaves 8 × 8 − 1 = 63 values, which fill the shape exactly.
            if (u == 0 && v == 0)
                continue;
            float s = 0;
            for (int y = 0; y < kGrid; ++y)
                s += rows[y][u] * c[v][y];
            p.shape[k++] = s;
            norm += double(s) * s;
        }
    norm = std::sqrt(norm);
    // A nearly flat picture has almost no length to divide by, and scaling it would blow rounding
    // noise up into a full-size shape. With zeros, two flat pictures differ by colour alone.
    if (norm > 1e-3)
        for (float& s : p.shape)
            s = float(s / norm);
    else
        p.shape.fill(0);

    double sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
    const int n = small.width() * small.height();
    for (int y = 0; y < small.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const double ch[3] = {qRed(line[x]) / 255.0, qGreen(line[x]) / 255.0, qBlue(line[x]) / 255.0};
            for (int i = 0; i < 3; ++i) {
                sum[i] += ch[i];
                sq[i] += ch[i] * ch[i];
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        const double mean = sum[i] / n;
        p.colour[i] = float(mean);
        // Rounding can push the difference slightly below zero for an even colour, and its root
        // would be NaN, hence the floor. A channel half 0 and half 1 has mean 0.5 and spread √(0.5
        // − 0.25) = 0.5.
        p.colour[3 + i] = float(std::sqrt(std::max(0.0, sq[i] / n - mean * mean)));
    }
    return p;
}

double PhotoPrint::distance(const PhotoPrint& a, const PhotoPrint& b)
{
    double ds = 0, dc = 0;
    for (int i = 0; i < kShape; ++i) {
        const double d = double(a.shape[i]) - b.shape[i];
        ds += d * d;
    }
    for (int i = 0; i < kColour; ++i) {
        const double d = double(a.colour[i]) - b.colour[i];
        dc += d * d;
    }
    return std::sqrt(kShapeWeight * kShapeWeight * ds + kColourWeight * kColourWeight * dc);
}

}  // namespace korvane
