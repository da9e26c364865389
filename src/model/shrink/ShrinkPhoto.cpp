/*
 * Rewrites one photo into a new file. savePhoto reads the source whole, lifts the EXIF, XMP and
 * colour profile segments out of a JPEG, decodes the pixels, scales them if asked, encodes in
 * memory and writes the finished bytes in one go. Details travel apart from the pixels, so both
 * must agree on orientation: scaled pixels are turned upright and their EXIF is reset to 1, while
 * unscaled pixels stay as stored and keep their orientation value.
 */
#include "model/shrink/ShrinkPhoto.h"

#include "model/shrink/ShrinkFinder.h"
#include "platform/CheckedRead.h"
#include "platform/FileSwap.h"
#include "platform/HeifWriter.h"
#include "platform/NoFollowWalk.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

namespace korvane::Shrinker {

namespace {
// Photos are read whole; far above any camera's or scanner's file.
constexpr qint64 kPhotoMaxBytes = 2ll * 1024 * 1024 * 1024;
// The explicit lengths matter: the markers contain zero bytes, and a QByteArray built from the
// bare literal would stop at the first one.
const QByteArray kExifHeader("Exif\0\0", 6);
const QByteArray kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray kIccHeader("ICC_PROFILE\0", 12);

// EXIF is held apart because it may be patched before it is written; the other segments go back
// byte for byte.
struct JpegDetails {
    QByteArray exifTiff;         // EXIF from its TIFF header on
    QList<QByteArray> segments;  // whole APP1 (XMP) and APP2 (ICC) segments, marker included
};

// Walks the segments from the start marker up to the scan data or end marker. Bytes that don't
// start as a JPEG give empty details, and a broken length ends the walk with what was gathered so
// far.
JpegDetails jpegDetails(const QByteArray& b)
{
    JpegDetails d;
    if (b.size() < 4 || uint8_t(b[0]) != 0xFF || uint8_t(b[1]) != 0xD8)
        return d;
    qsizetype pos = 2;
    while (pos + 4 <= b.size() && uint8_t(b[pos]) == 0xFF) {
        const uint8_t marker = uint8_t(b[pos + 1]);
        if (marker == 0xDA || marker == 0xD9)
            break;
        // The big-endian length counts its own two bytes but not the marker: 00 10 means 16, so 14
        // data bytes follow and the next segment is 18 bytes on.
        const int len = (uint8_t(b[pos + 2]) << 8) | uint8_t(b[pos + 3]);
        if (len < 2 || pos + 2 + len > b.size())
            break;
        const QByteArray data = b.mid(pos + 4, len - 2);
        // A later EXIF segment replaces an earlier one, while the others are appended in file
        // order, so a profile split over several segments keeps its sequence.
        if (marker == 0xE1 && data.startsWith(kExifHeader))
            d.exifTiff = data.mid(6);
        else if ((marker == 0xE1 && data.startsWith(kXmpHeader)) || (marker == 0xE2 && data.startsWith(kIccHeader)))
            d.segments << b.mid(pos, 2 + len);
        pos += 2 + len;
    }
    return d;
}

// Reading and patching TIFF-structured EXIF in place.
struct Tiff {
    // A reference, so put16 and put32 change the caller's array, which must outlive this object.
    // Callers check ok() and then set big from the first letters before reading numbers.
    QByteArray& b;
    bool big = false;
    bool ok() const { return b.size() >= 8 && (b.startsWith("MM") || b.startsWith("II")); }
    uint32_t u16(qsizetype at) const
    {
        // Reads outside the array give 0 and writes outside it do nothing, so a damaged offset
        // cannot leave the buffer.
        if (at < 0 || at + 2 > b.size())
            return 0;
        const auto x = uint8_t(b[at]), y = uint8_t(b[at + 1]);
        return big ? (x << 8 | y) : (y << 8 | x);
    }
    uint32_t u32(qsizetype at) const
    {
        if (at < 0 || at + 4 > b.size())
            return 0;
        // Built from two u16 halves: little-endian 08 00 00 00 gives a high half of 0 and a low
        // half of 8, so 8.
        return big ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at));
    }
    void put16(qsizetype at, uint32_t v)
    {
        if (at < 0 || at + 2 > b.size())
            return;
        b[at + (big ? 0 : 1)] = char(v >> 8);
        b[at + (big ? 1 : 0)] = char(v & 0xFF);
    }
    void put32(qsizetype at, uint32_t v)
    {
        put16(at + (big ? 0 : 2), v >> 16);
        put16(at + (big ? 2 : 0), v & 0xFFFF);
    }
    // Calls f(tag, type, valueOffset) for each entry of the IFD at `ifd`.
    template <typename F>
    void entries(uint32_t ifd, F&& f)
    {
        const uint32_t count = u16(ifd);
        for (uint32_t i = 0; i < count && i < 1000; ++i) {
            // A two-byte count precedes the 12-byte entries. With the IFD at 8, the second entry
            // starts at 8 + 2 + 12 = 22 and its value field is at 30. Computed in qsizetype so a
            // large 32-bit offset does not wrap on 64-bit systems.
            const qsizetype e = qsizetype(ifd) + 2 + qsizetype(i) * 12;
            if (e + 12 > b.size())
                return;
            // The callback gets the position of the value field itself, which holds the value
            // directly when it fits in four bytes, as the tags used here do.
            f(u16(e), u16(e + 2), e + 8);
        }
    }
};

// Orientation 1 and the new pixel size, written over the old values.
QByteArray patchedExif(QByteArray tiff, int width, int height)
{
    Tiff t{tiff};
    if (!t.ok())
        return {};
    t.big = tiff.startsWith("MM");
    uint32_t exifIfd = 0;
    t.entries(t.u32(4), [&](uint32_t tag, uint32_t, qsizetype value) {
        if (tag == 0x0112)
            t.put16(value, 1);
        else if (tag == 0x8769)
            exifIfd = t.u32(value);
    });
    // The size tags live in a second IFD whose offset the first pass found; 0 means there is none.
    if (exifIfd) {
        t.entries(exifIfd, [&](uint32_t tag, uint32_t type, qsizetype value) {
            if (tag != 0xA002 && tag != 0xA003)
                return;
            const uint32_t v = uint32_t(tag == 0xA002 ? width : height);
            // Written in the width the entry declares, SHORT or LONG. Other types are left alone
            // and absent tags are not added.
            if (type == 3)
                t.put16(value, v);
            else if (type == 4)
                t.put32(value, v);
        });
    }
    return tiff;
}

// EXIF holding only the orientation.
QByteArray orientationOnlyExif(int orientation)
{
    // Big-endian header whose last four bytes say that the IFD starts at 8, right behind it. The
    // whole block is 26 bytes.
    QByteArray t("MM\0\x2A\0\0\0\x08", 8);
    t += QByteArray("\0\x01", 2);                           // one entry
    t += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);         // Orientation, SHORT, 1 value
    // A SHORT sits in the first two bytes of the four-byte value field, so orientation 6 becomes
    // 00 06 00 00.
    t += char(0) + QByteArray(1, char(orientation)) + QByteArray(2, '\0');
    t += QByteArray(4, '\0');                               // no next IFD
    return t;
}

// The length includes its own two bytes: 26 bytes of TIFF plus the 6-byte header give 34, written
// 00 22. EXIF taken from one source segment fits again, as patching does not change its size.
QByteArray app1(const QByteArray& tiff)
{
    const QByteArray payload = kExifHeader + tiff;
    const int len = int(payload.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(len >> 8) + char(len & 0xFF) + payload;
}

// The written JPEG with our segments right after its start marker.
QByteArray withSegments(const QByteArray& jpeg, const QList<QByteArray>& segments)
{
    QByteArray out = jpeg.left(2);
    for (const QByteArray& s : segments)
        out += s;
    return out + jpeg.mid(2);
}

void writeNewFileOrThrow(const QByteArray& path, const QByteArray& bytes)
{
    if (!platform::writeNewFileDurably(path, bytes))
        throw Failure::cantRead();
}
}  // namespace

// The HEIC choice wins over the extension, and an extension not listed here falls through to TIFF.
PhotoType photoType(const QString& ext, bool heic)
{
    if (heic)
        return PhotoType::Heic;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return PhotoType::Jpeg;
    if (ext == QLatin1String("png"))
        return PhotoType::Png;
    if (ext == QLatin1String("bmp"))
        return PhotoType::Bmp;
    return PhotoType::Tiff;
}

int exifOrientation(const QByteArray& tiffIn)
{
    // Tiff needs an array it may write to, so the constant input is copied first.
    QByteArray tiff = tiffIn;
    Tiff t{tiff};
    if (!t.ok())
        return 1;
    t.big = tiff.startsWith("MM");
    int orientation = 1;
    t.entries(t.u32(4), [&](uint32_t tag, uint32_t, qsizetype value) {
        if (tag == 0x0112)
            orientation = int(t.u16(value));
    });
    // Values outside 1 to 8, such as 0 or 9, count as upright.
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

void savePhoto(const QByteArray& source, const QByteArray& destination, const PhotoShrinkSettings& settings)
{
    const QString name = QFile::decodeName(source.mid(source.lastIndexOf('/') + 1));  // text only: its extension
    const QString ext = ShrinkFinder::extensionOf(name);
    const PhotoType type = photoType(ext, settings.asHEIC);
    // Read by the exact name bytes, through folders reached without links: a
    // name that is not valid UTF-8 must not lead to a neighbour.
    const platform::HeldParent folder = platform::openParentNoFollow(source.toStdString());
    if (!folder.ok())
        throw Failure::cantRead();
    const auto read = platform::readCheckedFileAt(folder.fd(), QByteArray::fromStdString(folder.name()), kPhotoMaxBytes);
    if (!read.ok())
        throw Failure::cantRead();
    // For other source types the details stay empty, which makes the orientation below 1.
    const bool jpegSource = ext == QLatin1String("jpg") || ext == QLatin1String("jpeg");
    const JpegDetails details = jpegSource ? jpegDetails(read.data) : JpegDetails{};
    const int orientation = exifOrientation(details.exifTiff);

    QBuffer in;
    in.setData(read.data);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setAutoTransform(false);
    // The size comes before decoding. The long side is the same whichever way the photo is turned,
    // so the stored size is enough; an unknown size counts as 0 and is not scaled.
    const QSize stored = reader.size();
    const int64_t longSide = stored.isValid() ? std::max(stored.width(), stored.height()) : 0;
    const bool scale = settings.maxLongSide > 0 && longSide > settings.maxLongSide;
    reader.setAutoTransform(scale);  // the scaled picture is turned upright
    QImage image = reader.read();
    if (image.isNull())
        throw Failure::cantRead();
    if (scale) {
        const int side = int(settings.maxLongSide);
        // Fits the picture into a square, so the limit holds for portrait and landscape alike: an
        // upright 3000 x 4000 with a limit of 2000 becomes 1500 x 2000.
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Taken before the image's colour space is cleared further down; the HEIC encoder receives it
    // separately.
    const QByteArray icc = settings.keepDetails ? image.colorSpace().iccProfile() : QByteArray();

    // EXIF for the new file: the source's (patched when scaled), or only the
    // orientation of pixels still stored sideways.
    QByteArray exif;
    if (settings.keepDetails && !details.exifTiff.isEmpty())
        exif = scale ? patchedExif(details.exifTiff, image.width(), image.height()) : details.exifTiff;
    else if (!scale && orientation != 1)
        exif = orientationOnlyExif(orientation);

    if (type == PhotoType::Heic) {
        // HEIF carries the orientation as its transform; its EXIF says 1.
        const QByteArray heifExif = exif.isEmpty() ? exif : patchedExif(exif, image.width(), image.height());
        // Unscaled pixels are still sideways, so the transform turns them. With the EXIF value at
        // 1, a viewer that applies both does not turn the picture twice.
        const auto bytes = platform::encodeHeic(image, settings.quality, scale ? 1 : orientation,
                                                settings.keepDetails ? heifExif : QByteArray(), icc);
        if (!bytes)
            throw Failure::cantRead();
        writeNewFileOrThrow(destination, *bytes);
        return;
    }

    // Our own segments carry the details; Qt must not add a second profile.
    if (type == PhotoType::Jpeg || !settings.keepDetails)
        image.setColorSpace(QColorSpace());
    // Encoding into memory lets the segments be inserted before the file exists, and a failed
    // encode leaves no file behind.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, type == PhotoType::Jpeg ? "jpeg" : type == PhotoType::Png ? "png"
                                  : type == PhotoType::Bmp                              ? "bmp"
                                                                                        : "tiff");
    // Qt takes 0 to 100: a quality of 0.9 gives 90.5, cut to 90.
    if (type == PhotoType::Jpeg)
        writer.setQuality(int(settings.quality * 100 + 0.5));
    if (type == PhotoType::Tiff)
        writer.setCompression(1);  // LZW
    if (!writer.write(image))
        throw Failure::cantRead();
    QByteArray bytes = out.data();
    if (type == PhotoType::Jpeg) {
        // EXIF goes first, then the source's other segments in their old order. An
        // orientation-only EXIF is written even when details are dropped.
        QList<QByteArray> segments;
        if (!exif.isEmpty())
            segments << app1(exif);
        if (settings.keepDetails)
            segments << details.segments;
        bytes = withSegments(bytes, segments);
    }
    writeNewFileOrThrow(destination, bytes);
}

}  // namespace korvane::Shrinker
