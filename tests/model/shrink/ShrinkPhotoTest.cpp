// Photos written again: type by extension, scaling turns the pixels upright
// and says so in the EXIF, details kept or dropped (the orientation always
// kept for sideways pixels), HEIC with its EXIF and transform.
#include "model/shrink/ShrinkPhoto.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>
#include <libheif/heif.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// EXIF (big-endian TIFF) with Make "Cam" and the given orientation.
QByteArray cameraExif(int orientation)
{
    // Explicit lengths are needed because the bytes hold zeros, which would end a C string early.
    // The header gives the byte order, the number 42 and offset 8, where the entry list starts.
    QByteArray t("MM\0\x2A\0\0\0\x08", 8);
    t += QByteArray("\0\x02", 2);
    // "Cam" and its ending zero are four bytes, which just fit the entry's own value field, so no
    // offset to a separate place is needed.
    t += QByteArray("\x01\x0F\0\x02\0\0\0\x04", 8) + QByteArray("Cam\0", 4);
    // A two-byte value sits at the front of its four-byte field and zeros fill the rest:
    // orientation 6 becomes 00 06 00 00.
    t += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8) + char(0) + char(orientation) + QByteArray(2, '\0');
    // A zero offset says that no further directory follows. The whole block is 8 + 2 + 12 + 12 + 4
    // = 38 bytes.
    t += QByteArray(4, '\0');
    return t;
}

// A JPEG of 400×200 stored pixels (displayed turned by `orientation`).
QByteArray sidewaysJpeg(int orientation)
{
    QImage img(400, 200, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x % 256, y, 128));
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 95);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + cameraExif(orientation);
    // The segment length counts its own two bytes but not the FF E1 marker: 6 + 38 + 2 = 46,
    // written high byte first as 00 2E. The segment is spliced in right after the two-byte start
    // marker, ahead of the rest of Qt's output.
    const int len = int(payload.size()) + 2;
    return b.data().left(2) + QByteArray("\xFF\xE1", 2) + char(len >> 8) + char(len & 0xFF) + payload + b.data().mid(2);
}

QByteArray exifOf(const QByteArray& jpeg)
{
    // The slice starts after the first Exif mark and isn't cut at the segment's end, so its 200
    // bytes may run on into later JPEG data.
    const qsizetype at = jpeg.indexOf(QByteArray("Exif\0\0", 6));
    return at < 0 ? QByteArray() : jpeg.mid(at + 6, 200);
}

QByteArray fileBytes(const QString& p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QSize storedSize(const QString& p)
{
    QImageReader r(p);
    // The checks compare stored pixels, so the EXIF turn must stay out of the size.
    r.setAutoTransform(false);
    return r.size();
}
}  // namespace

TEST(ShrinkPhoto, TypesByExtension)
{
    using Shrinker::PhotoType;
    EXPECT_EQ(Shrinker::photoType("jpeg", false), PhotoType::Jpeg);
    EXPECT_EQ(Shrinker::photoType("jpg", false), PhotoType::Jpeg);
    EXPECT_EQ(Shrinker::photoType("png", false), PhotoType::Png);
    EXPECT_EQ(Shrinker::photoType("bmp", false), PhotoType::Bmp);
    EXPECT_EQ(Shrinker::photoType("tif", false), PhotoType::Tiff);
    // Case matters here: an upper-case "JPG" isn't taken for a JPEG and gets the same type as
    // "tif".
    EXPECT_EQ(Shrinker::photoType("JPG", false), PhotoType::Tiff);
    EXPECT_EQ(Shrinker::photoType("png", true), PhotoType::Heic);
}

TEST(ShrinkPhoto, SizeOrientationAndDetails)
{
    const QString dir = makeTempDir();
    const QString src = dir + "/Portrait.jpg";
    writeFile(src, sidewaysJpeg(6));
    // A limit of 0 means full size, and a limit equal to the long side doesn't scale either. With
    // a limit of 100 the picture is turned upright to 200×400 and then divided by 4, giving 50×100
    // and orientation 1. Unscaled pixels stay sideways, so they need orientation 6 even when the
    // details are dropped.
    const struct {
        const char* name;
        int64_t maxLongSide;
        bool keepDetails;
        QSize size;
        int orientation;
        bool make;
    } cases[] = {
        {"full-plain.jpg", 0, false, {400, 200}, 6, false},
        {"full-details.jpg", 0, true, {400, 200}, 6, true},
        {"equal-limit.jpg", 400, true, {400, 200}, 6, true},
        {"scaled-details.jpg", 100, true, {50, 100}, 1, true},
        {"scaled-plain.jpg", 100, false, {50, 100}, 1, false},
    };
    for (const auto& c : cases) {
        const QString out = dir + "/" + c.name;
        Shrinker::savePhoto(QFile::encodeName(src), QFile::encodeName(out),
                            PhotoShrinkSettings{0.8, c.maxLongSide, c.keepDetails, false});
        EXPECT_EQ(storedSize(out), c.size) << c.name;
        const QByteArray exif = exifOf(fileBytes(out));
        EXPECT_EQ(Shrinker::exifOrientation(exif), c.orientation) << c.name;
        // The camera make stands for all droppable details; the orientation is checked apart
        // because it can outlive them.
        EXPECT_EQ(exif.contains("Cam"), c.make) << c.name;
    }
}

TEST(ShrinkPhoto, HeicCarriesTransformAndExif)
{
    const QString dir = makeTempDir();
    const QString src = dir + "/Portrait.jpg";
    writeFile(src, sidewaysJpeg(6));
    const QString out = dir + "/Portrait.heic";
    Shrinker::savePhoto(QFile::encodeName(src), QFile::encodeName(out), PhotoShrinkSettings{0.9, 0, true, true});
    heif_context* ctx = heif_context_alloc();
    ASSERT_EQ(heif_context_read_from_file(ctx, QFile::encodeName(out).constData(), nullptr).code, heif_error_Ok);
    heif_image_handle* h = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(ctx, &h).code, heif_error_Ok);
    heif_image* img = nullptr;
    // Null options leave libheif's default in place, which applies the file's transforms while
    // decoding. The size below therefore shows the turned picture.
    ASSERT_EQ(heif_decode_image(h, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code,
              heif_error_Ok);
    // Shown upright: the transform turns the stored 400×200 pixels.
    EXPECT_EQ(heif_image_get_width(img, heif_channel_interleaved), 200);
    EXPECT_EQ(heif_image_get_height(img, heif_channel_interleaved), 400);
    EXPECT_EQ(heif_image_handle_get_number_of_metadata_blocks(h, "Exif"), 1);
    heif_image_release(img);
    heif_image_handle_release(h);
    heif_context_free(ctx);

    // A picture that can't be read is refused, with nothing written.
    writeFile(dir + "/broken.png", "not a picture");
    EXPECT_THROW(Shrinker::savePhoto(QFile::encodeName(dir + "/broken.png"), QFile::encodeName(dir + "/o.png"), {}),
                 Shrinker::Failure);
    EXPECT_FALSE(QFile::exists(dir + "/o.png"));
}
