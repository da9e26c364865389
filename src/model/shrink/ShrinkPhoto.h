#pragma once
// Writing a photo again smaller: as HEIC or in its own format, with a
// quality for lossy types, an optional limit on the long side (the pixels
// are then turned upright) and with or without the photo's details (EXIF,
// XMP, colour profile). Qt's image writers do the pixels; the details are
// copied here (JPEG segments; libheif's for HEIC), and a photo saved without
// details keeps its orientation in a one-tag EXIF.
// Thread: blocking, any thread; failures thrown as Shrinker::Failure
// (cantRead). Reached through the shrink area's state part.
#include "model/shrink/ShrinkFailure.h"
#include "model/shrink/ShrinkSettings.h"

#include <QByteArray>
#include <QString>

namespace korvane::Shrinker {

enum class PhotoType { Heic, Jpeg, Png, Bmp, Tiff };
// The type written for a (lower-cased) extension; compared exactly.
PhotoType photoType(const QString& ext, bool heic);

// Writes `destination` (which must not exist). The source is read through
// the checked reader (no link followed, size capped).
void savePhoto(const QByteArray& source, const QByteArray& destination, const PhotoShrinkSettings& settings);

// EXIF (from its TIFF header on): the orientation tag, 1 when absent.
int exifOrientation(const QByteArray& tiff);

}  // namespace korvane::Shrinker
