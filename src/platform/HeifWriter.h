#pragma once
// Encodes a picture as HEIC with libheif (HEVC through x265, 8-bit 4:2:0),
// with the display orientation written as the HEIF transform and optional
// EXIF (from its TIFF header on) and ICC profile. Returns the file's bytes.
// Thread: any; blocking.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace korvane::platform {

// In the media module: throws ModuleMissing when it can't be loaded.
std::optional<QByteArray> encodeHeic(const QImage& image, double quality, int orientation, const QByteArray& exifTiff,
                                     const QByteArray& icc, QString* error = nullptr);

}  // namespace korvane::platform
