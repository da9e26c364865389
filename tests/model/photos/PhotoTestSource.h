#pragma once
// Small images by id for the photo analysis tests: a fixed image per id, a
// fallback for every other id (null: no picture).
#include "model/photos/PhotoSource.h"

#include <QHash>

namespace korvane::test {

class MapPhotoSource : public PhotoSource {
public:
    QHash<QString, QImage> images;
    QImage fallback;
    QImage thumbnail(const QString& id, int side) const override
    {
        const QImage img = images.value(id, fallback);
        if (img.isNull() || std::max(img.width(), img.height()) <= side)
            return img;
        return img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
};

// A textured picture that passes as a sharp, normally lit photograph.
inline QImage texturedImage(int seed = 1, int side = 32)
{
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int v = ((x * 7 + y * 13 + seed * 31) * 37) % 200 + 28;
            img.setPixel(x, y, qRgb(v, (v * 3) % 256, 255 - v));
        }
    return img;
}

}  // namespace korvane::test
