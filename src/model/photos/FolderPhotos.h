#pragma once
// Picture files on this computer: which extensions count as pictures, how a
// screenshot is known by its name, and reading a small upright copy of a
// picture without ever downloading an online-only file.
// Threads: any.
#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

namespace korvane::FolderPhotos {

// "jpg", "jpeg", "png", "heic", "heif", "tif", "tiff", "webp", "bmp".
const QSet<QString>& exts();
// Lower-case beginnings of screenshot names, in the order they are tried.
const QStringList& screenshotNames();
// True when the lower-cased name begins with a screenshot name or holds
// "screenshot_" anywhere ("Screenshot from 2024-05-01 10-00-00.png",
// "IMG_screenshot_3.jpg").
bool isScreenshot(const QString& fileName);

// The picture at `path` scaled to fit `side` pixels on its longer side
// (never enlarged), turned upright. Null for an online-only file (never
// opened), an unreadable file or a file that is not a picture.
QImage thumbnail(const QString& path, int side);
// The same for picture bytes already read.
QImage thumbnailOf(const QByteArray& bytes, int side);

// Largest picture file read whole.
inline constexpr qint64 kMaxPictureBytes = 256ll * 1024 * 1024;

}  // namespace korvane::FolderPhotos
