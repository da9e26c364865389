/*
 * Reduces a picture to a 64-bit hash by flattening it over black, shrinking it and comparing
 * neighbouring pixels; the copy key joins that hash with a coarse proportion.
 */
#include "model/photos/PhotoHash.h"

#include <QPainter>
#include <bit>
#include <cmath>

namespace korvane::PhotoHash {

QImage opaqueOnBlack(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    p.end();
    return out;
}

std::optional<uint64_t> dHash(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // Nine columns give eight neighbouring pairs in a row, and eight rows make the 64 bits.
    const QImage grey = opaqueOnBlack(image)
                            .scaled(9, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || grey.width() != 9 || grey.height() != 8)
        return std::nullopt;
    uint64_t hash = 0;
    for (int y = 0; y < 8; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < 8; ++x)
            hash = (hash << 1) | (row[x] < row[x + 1] ? 1u : 0u);
    }
    return hash;
}

QString copyKey(int width, int height, uint64_t hash)
{
    // Rounding lets slightly different sizes share a key: 4000 × 3000 gives 26.67, so 27, and 400
    // × 300 gives 27 too.
    const long long ratio = height > 0 ? std::llround(double(width) / double(height) * 20.0) : 0;
    return QString::number(ratio) + QLatin1Char('-') + QString::number(qulonglong(hash), 16);
}

int distance(uint64_t a, uint64_t b)
{
    // XOR leaves a 1 where the hashes differ: 1011 and 0010 give 1001, a distance of 2.
    return std::popcount(a ^ b);
}

}  // namespace korvane::PhotoHash
