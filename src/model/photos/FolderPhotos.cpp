/*
 * Holds the extensions and name beginnings that mark pictures and screenshots, and makes small
 * previews of pictures. thumbnail() turns a path into bytes, after ruling out online-only files,
 * and hands them to thumbnailOf(), which decodes and scales. A failure at either stage comes back
 * as a null image. The name lists are built once, on first use, and shared by reference.
 */
#include "model/photos/FolderPhotos.h"

#include "model/cloud/CloudFiles.h"
#include "platform/CheckedRead.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>

namespace korvane::FolderPhotos {

const QSet<QString>& exts()
{
    static const QSet<QString> set{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("tif"),
                                   QStringLiteral("tiff"), QStringLiteral("webp"), QStringLiteral("bmp")};
    return set;
}

const QStringList& screenshotNames()
{
    static const QStringList names{
        QStringLiteral("screenshot"),          QStringLiteral("screen shot"),
        QStringLiteral("bildschirmfoto"),      QStringLiteral("capture d\u2019\u00e9cran"),
        QStringLiteral("capture d'\u00e9cran"), QStringLiteral("captura de pantalla"),
        QStringLiteral("captura de ecr\u00e3"), QStringLiteral("schermafbeelding"),
        QStringLiteral("schermata"),           QStringLiteral("sk\u00e4rmavbild"),
        QStringLiteral("cleanshot"),           QStringLiteral("simulator screen")};
    return names;
}

bool isScreenshot(const QString& fileName)
{
    // The listed names are lower case, so the file name has to be lowered before comparing.
    const QString lower = fileName.toLower();
    for (const QString& start : screenshotNames())
        if (lower.startsWith(start))
            return true;
    return lower.contains(QLatin1String("screenshot_"));
}

QImage thumbnailOf(const QByteArray& bytes, int side)
{
    if (bytes.isEmpty() || side <= 0)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The longer side decides, so the limit still holds when the picture is turned by 90 degrees.
    if (full.isValid() && std::max(full.width(), full.height()) > side) {
        // Decoders that can (JPEG) decode straight at the small size.
        const double f = double(side) / std::max(full.width(), full.height());
        // With side 512, 4000 x 3000 becomes 512 x 384; the floor of 1 keeps a 10000 x 5 strip
        // from rounding to height 0.
        reader.setScaledSize(QSize(std::max(1, int(std::lround(full.width() * f))),
                                   std::max(1, int(std::lround(full.height() * f)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches pictures whose size the reader could not tell beforehand and which were therefore
    // decoded in full.
    if (std::max(image.width(), image.height()) > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage thumbnail(const QString& path, int side)
{
    // Has to come before the read, which would open the file.
    if (CloudFiles::isOnlineOnly(path))
        return {};
    const platform::CheckedRead read = platform::readCheckedFile(path, kMaxPictureBytes);
    if (!read.ok())
        return {};
    return thumbnailOf(read.data, side);
}

}  // namespace korvane::FolderPhotos
