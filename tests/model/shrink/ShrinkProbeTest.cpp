// The probe on files made at test time: codec names from the stored tag,
// HDR from the transfer function or the bit depth, audio rates, photos, and
// files that must open nothing (a playlist named .mov, a link).
#include "MediaFixture.h"
#include "model/shrink/ShrinkFinder.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// The default size is for tests that don't look at it.
std::optional<ShrinkInfo> probePath(const QString& path, int64_t size = 12345)
{
    return ShrinkFinder::probe(QFile::encodeName(path), size);
}
}  // namespace

TEST(ShrinkProbe, VideoSourcesAndHdr)
{
    const QString dir = makeTempDir();
    const QStringList h264 = {"-c:v", "libx264", "-b:v", "400k", "-pix_fmt", "yuv420p"};
    // Each row's arguments follow the shared test input, and the file name's extension decides the
    // container. hvc1 and hev1 hold the same codec under different tags, yet only hvc1 counts as
    // "hevc". The pq row is 8-bit, so its transfer function alone must make it HDR, while the
    // tenbit row carries no colour tags and must be HDR by depth alone.
    const struct {
        const char* name;
        QStringList args;
        const char* source;
        bool hdr;
    } cases[] = {
        {"h264.mov", h264, "h264", false},
        {"hvc1.mp4", {"-c:v", "libx265", "-tag:v", "hvc1", "-b:v", "400k", "-x265-params", "log-level=error"},
         "hevc", false},
        {"hev1.mov", {"-c:v", "libx265", "-tag:v", "hev1", "-b:v", "400k", "-x265-params", "log-level=error"},
         "other", false},
        {"prores.mov", {"-c:v", "prores_ks", "-profile:v", "3"}, "prores", true},  // 10-bit 4:2:2
        {"tenbit.mov",
         {"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-tag:v", "hvc1", "-x265-params", "log-level=error"},
         "hevc", true},
        {"pq.mov", h264 + QStringList{"-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc"},
         "h264", true},
        {"bt709.m4v", h264 + QStringList{"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"},
         "h264", false},
        {"mpeg4.mp4", {"-c:v", "mpeg4"}, "other", false},
    };
    for (const auto& c : cases) {
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(makeMedia(path, testVideoInput() + c.args)) << c.name;
        const auto info = probePath(path, 777);
        // An empty result has to end the test here, since the lines below dereference it.
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->kind, ShrinkInfo::Kind::Video);
        EXPECT_EQ(info->source, QString::fromLatin1(c.source)) << c.name;
        EXPECT_EQ(info->hdr, c.hdr) << c.name;
        // The file is not really 777 bytes long, so this shows that the probe reports the size it
        // was handed instead of measuring again.
        EXPECT_EQ(info->size, 777);
        EXPECT_EQ(info->width, 320);
        EXPECT_EQ(info->height, 240);
        // The encoder only aims at its target rate, so no exact figure can be expected.
        EXPECT_GT(info->bitrate, 0) << c.name;
        EXPECT_DOUBLE_EQ(info->fps, 30) << c.name;
        EXPECT_FALSE(info->onlineOnly);
    }
}

TEST(ShrinkProbe, AudioRatesAndDepths)
{
    const QString dir = makeTempDir();
    // The bitrate is rate × channels × reported bits: 48000 × 2 × 24 = 2304000 and 44100 × 2 × 16
    // = 1411200. The 8-bit file is reported as 16 bits, and its bitrate follows that figure: 22050
    // × 1 × 16 = 352800, not the 176400 that is stored.
    const struct {
        const char* name;
        QStringList args;
        int64_t bits;
        double rate;
        double bitrate;
    } cases[] = {
        {"deep.wav", testToneInput(1, 48000, 2) + QStringList{"-c:a", "pcm_s24le"}, 24, 48000, 2304000},
        {"eight.aiff", testToneInput(1, 22050, 1) + QStringList{"-c:a", "pcm_s8", "-f", "aiff"}, 16, 22050, 352800},
        {"plain.aif", testToneInput(1, 44100, 2) + QStringList{"-c:a", "pcm_s16be", "-f", "aiff"}, 16, 44100,
         1411200},
    };
    for (const auto& c : cases) {
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(makeMedia(path, c.args)) << c.name;
        const auto info = probePath(path);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->kind, ShrinkInfo::Kind::Audio);
        EXPECT_EQ(info->source, QStringLiteral("pcm"));
        EXPECT_EQ(info->bits, c.bits) << c.name;
        EXPECT_DOUBLE_EQ(info->sampleRate, c.rate) << c.name;
        EXPECT_DOUBLE_EQ(info->bitrate, c.bitrate) << c.name;
        EXPECT_EQ(info->sourceLabel(), QStringLiteral("Uncompressed audio"));
    }
}

TEST(ShrinkProbe, FilesThatOpenNothing)
{
    const QString dir = makeTempDir();
    // This clip is used by the playlist, the link and the renamed copy below. Because it is a real
    // movie, each refusal must come from the way it is reached and not from a bad clip.
    ASSERT_TRUE(makeMedia(dir + "/real.mov", testVideoInput() + QStringList{"-c:v", "libx264"}));
    // A playlist renamed .mov must neither count as a movie nor open the clip it names.
    writeFile(dir + "/list.mov", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:2.0,\nreal.mov\n#EXT-X-ENDLIST\n");
    EXPECT_FALSE(probePath(dir + "/list.mov"));
    // A link in a media file's place is not followed.
    ASSERT_TRUE(QFile::link(dir + "/real.mov", dir + "/link.mov"));
    EXPECT_FALSE(probePath(dir + "/link.mov"));
    // A WAV name on something that holds no sound.
    writeFile(dir + "/empty.wav", QByteArray(5000, 'x'));
    // 5000 bytes of filler make sure the file is refused for its content and not for being empty.
    EXPECT_FALSE(probePath(dir + "/empty.wav"));
    // A movie put in a sound file's name is not a sound.
    ASSERT_TRUE(QFile::copy(dir + "/real.mov", dir + "/movie.wav"));
    EXPECT_FALSE(probePath(dir + "/movie.wav"));
    // A missing file gives an empty result like the others, with no exception.
    EXPECT_FALSE(probePath(dir + "/missing.mov"));
    // The control: without it, a probe that refused everything would pass this test.
    EXPECT_TRUE(probePath(dir + "/real.mov"));
}

TEST(ShrinkProbe, PhotosAlwaysGiveFacts)
{
    const QString dir = makeTempDir();
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(dir + "/photo.JPEG", "JPEG"));
    ASSERT_TRUE(img.save(dir + "/scan.tif", "TIFF"));
    writeFile(dir + "/broken.png", "not a png at all");
    // The source name is normalised, so "JPEG" in capitals gives "jpg" and "tif" gives "tiff". The
    // broken file still gets its type from its name, with 0×0 for the size that can't be read.
    // Movies and sounds differ here: when unreadable, they give no result at all.
    const struct {
        const char* name;
        const char* source;
        int64_t w, h;
    } cases[] = {{"photo.JPEG", "jpg", 64, 48}, {"scan.tif", "tiff", 64, 48}, {"broken.png", "png", 0, 0}};
    for (const auto& c : cases) {
        const auto info = probePath(dir + "/" + c.name, 1000);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->kind, ShrinkInfo::Kind::Photo);
        EXPECT_EQ(info->source, QString::fromLatin1(c.source)) << c.name;
        EXPECT_EQ(info->width, c.w) << c.name;
        EXPECT_EQ(info->height, c.h) << c.name;
        // Photos have no play time, so the bitrate stays 0.
        EXPECT_EQ(info->bitrate, 0);
    }
}
