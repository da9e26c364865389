// Shrink settings (decoding rules per kind), the video output size, the
// estimate's worked values and the probed facts' labels.
#include "model/shrink/ShrinkEntry.h"
#include "model/shrink/ShrinkSettings.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
// Text that doesn't parse also gives an empty object, which the photo and audio records decode to
// their defaults; a typo in a test's JSON can therefore look like "{}".
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Size and bit rate together fix the length: 100,000,000 bytes at 20,000,000 bit/s are 40 seconds.
ShrinkInfo video(int64_t size, int64_t w, int64_t h, double bitrate, double fps, bool hdr = false)
{
    ShrinkInfo i;
    i.kind = ShrinkInfo::Kind::Video;
    i.source = QStringLiteral("h264");
    i.size = size;
    i.width = w;
    i.height = h;
    i.bitrate = bitrate;
    i.fps = fps;
    i.hdr = hdr;
    return i;
}

ShrinkInfo photo(const char* source, int64_t size, int64_t w, int64_t h)
{
    ShrinkInfo i;
    i.kind = ShrinkInfo::Kind::Photo;
    i.source = QString::fromLatin1(source);
    i.size = size;
    i.width = w;
    i.height = h;
    return i;
}

// The bit rate follows from the other facts as it does for PCM: 16 bits × 2 channels × 44,100 Hz
// is 1,411,200 bit/s.
ShrinkInfo audio(int64_t size, int64_t bits, double rate, int channels)
{
    ShrinkInfo i;
    i.kind = ShrinkInfo::Kind::Audio;
    i.source = QStringLiteral("pcm");
    i.size = size;
    i.bits = bits;
    i.sampleRate = rate;
    i.bitrate = double(bits) * channels * rate;
    return i;
}
}  // namespace

TEST(ShrinkSettings, DecodingFollowsEachKindsRule)
{
    // Video needs both keys.
    EXPECT_EQ(VideoShrinkSettings::fromJson(obj(R"({"quality":0.5,"maxShortSide":720})")),
              (VideoShrinkSettings{0.5, 720}));
    EXPECT_FALSE(VideoShrinkSettings::fromJson(obj(R"({"quality":0.5})")));
    EXPECT_FALSE(VideoShrinkSettings::fromJson(obj(R"({"quality":"0.5","maxShortSide":720})")));
    // The limit is a whole number of pixels, so a fraction is refused, not rounded.
    EXPECT_FALSE(VideoShrinkSettings::fromJson(obj(R"({"quality":0.5,"maxShortSide":720.5})")));

    // Photo: missing keys default, a wrong type fails.
    EXPECT_EQ(PhotoShrinkSettings::fromJson(obj("{}")), PhotoShrinkSettings{});
    // Only asHEIC comes from the JSON; quality 0.9, no size limit and kept details are the
    // defaults filled in.
    EXPECT_EQ(PhotoShrinkSettings::fromJson(obj(R"({"asHEIC":true})")), (PhotoShrinkSettings{0.9, 0, true, true}));
    EXPECT_FALSE(PhotoShrinkSettings::fromJson(obj(R"({"keepDetails":1})")));

    // Audio: missing keys default, an unknown format or a wrong type fails.
    EXPECT_EQ(AudioShrinkSettings::fromJson(obj(R"({"format":"aac128","asM4A":true,"maxBits":16})")),
              (AudioShrinkSettings{AudioShrinkSettings::Format::Aac128, true, 16, 48000}));
    EXPECT_EQ(AudioShrinkSettings::fromJson(obj("{}")), AudioShrinkSettings{});
    EXPECT_FALSE(AudioShrinkSettings::fromJson(obj(R"({"format":"mp3"})")));
    // Format names match by exact case, as the preset names do.
    EXPECT_FALSE(AudioShrinkSettings::fromJson(obj(R"({"format":"AAC128"})")));
    EXPECT_FALSE(AudioShrinkSettings::fromJson(obj(R"({"maxRate":"48000"})")));

    // Every record goes through its own JSON form unchanged.
    const AudioShrinkSettings a{AudioShrinkSettings::Format::Aac256, true, 20, 44100};
    EXPECT_EQ(AudioShrinkSettings::fromJson(a.toJson()), a);
    // A key lost in toJson would come back as its default. That would show here, as keepDetails is
    // false while a missing key reads as true.
    const PhotoShrinkSettings p{0.5, 3000, false, true};
    EXPECT_EQ(PhotoShrinkSettings::fromJson(p.toJson()), p);
    const VideoShrinkSettings v{0.25, 1080};
    EXPECT_EQ(VideoShrinkSettings::fromJson(v.toJson()), v);
    EXPECT_EQ(p.toJson().keys().size(), 4);
}

TEST(ShrinkSettings, PresetsMatchTheirRawValueExactly)
{
    EXPECT_EQ(shrinkPresetFromRaw(QStringLiteral("smallest")), ShrinkPreset::Smallest);
    EXPECT_EQ(rawValue(ShrinkPreset::Custom), QStringLiteral("custom"));
    EXPECT_FALSE(shrinkPresetFromRaw(QStringLiteral("Same")));
    EXPECT_FALSE(shrinkPresetFromRaw(QString()));
}

// The limit applies to the shorter side, whichever way the picture is turned, and the longer side
// follows in proportion. 1280×720 at 480 gives 853.3, which goes to the even 854. At limit 1079
// the short side itself rounds to 1080, one above the limit. A limit of zero or less means none,
// and a picture that needs no scaling keeps its size, even the odd 1279×719.
TEST(ShrinkSettings, OutputSizeKeepsEvenSidesAndOnlyShrinks)
{
    const struct {
        int64_t w, h, limit, ew, eh;
    } cases[] = {
        {1920, 1080, 720, 1280, 720},  {1080, 1920, 720, 720, 1280}, {1280, 720, 480, 854, 480},
        {3840, 2160, 1080, 1920, 1080}, {640, 360, 720, 640, 360},   {1920, 1080, 0, 1920, 1080},
        {1920, 1080, 1080, 1920, 1080}, {1279, 719, 0, 1279, 719},   {1920, 1080, 1079, 1918, 1080},
        {1920, 1080, -5, 1920, 1080},
    };
    for (const auto& c : cases) {
        const auto s = VideoShrinkSettings{0.75, c.limit}.outputSize(c.w, c.h);
        EXPECT_EQ(s, (VideoShrinkSettings::Size{c.ew, c.eh})) << c.w << "x" << c.h << " limit " << c.limit;
    }
}

TEST(ShrinkEstimate, WorkedValues)
{
    const VideoShrinkSettings v;
    const PhotoShrinkSettings p;
    const AudioShrinkSettings a;
    const auto withVideo = [](int64_t limit) { return VideoShrinkSettings{0.75, limit}; };
    const auto photoAs = [](bool heic, int64_t limit) { return PhotoShrinkSettings{0.9, limit, true, heic}; };
    // asM4A must be true for the format to matter; the plain defaults in the WAV cases keep the
    // file PCM.
    const auto m4a = [](AudioShrinkSettings::Format f) { return AudioShrinkSettings{f, true, 24, 48000}; };
    // Each case hands over settings for all three kinds, and the info's kind decides which one
    // counts.
    const struct {
        const char* what;
        ShrinkInfo info;
        VideoShrinkSettings video;
        PhotoShrinkSettings photo;
        AudioShrinkSettings audio;
        // Bytes saved, not the new size. At 1080p30 the new file takes 23,036,400 bytes, or
        // 4,607,280 bit/s over 40 seconds; at 120 fps it takes three times that, as for 90 fps.
        // The 320×240 film gets 500,000 bit/s: half of 1,000,000, but 83 % of 600,000, which is
        // too little gain to offer. The PNG limit is on the longer side: 6000 to 3000 leaves a
        // quarter of the pixels, so 3,750,000 of 5,000,000 bytes go. AAC at 256,000 of 1,411,200
        // bit/s saves 81.86 %.
        int64_t expect;
    } cases[] = {
        {"1080p30 at 20 Mbit/s", video(100000000, 1920, 1080, 20000000, 30), v, p, a, 76963600},
        {"no frame rate counts as 30", video(100000000, 1920, 1080, 20000000, 0), v, p, a, 76963600},
        {"120 fps counts as 90", video(100000000, 1920, 1080, 20000000, 120), v, p, a, 30890799},
        {"4K HDR 60", video(100000000, 3840, 2160, 50000000, 60, true), v, p, a, 40055763},
        {"4K HDR 60 brought to 1080", video(100000000, 3840, 2160, 50000000, 60, true), withVideo(1080), p, a,
         78806512},
        {"bit-rate floor halves", video(100000000, 320, 240, 1000000, 30), v, p, a, 50000000},
        {"floor above 70 %", video(100000000, 320, 240, 600000, 30), v, p, a, 0},
        {"1080p at 5 Mbit/s", video(100000000, 1920, 1080, 5000000, 30), v, p, a, 0},
        {"no bit rate", video(100000000, 1920, 1080, 0, 30), v, p, a, 0},
        {"JPEG kept", photo("jpg", 5000000, 4032, 3024), v, photoAs(false, 0), a, 1820000},
        {"JPEG as HEIC", photo("jpg", 5000000, 4032, 3024), v, photoAs(true, 0), a, 2486807},
        {"PNG kept", photo("png", 5000000, 4032, 3024), v, photoAs(false, 0), a, 0},
        {"PNG scaled", photo("png", 5000000, 6000, 4000), v, photoAs(false, 3000), a, 3750000},
        {"24-bit 96 kHz kept as WAV", audio(100000000, 24, 96000, 2), v, p, a, 50000000},
        {"16-bit 44.1 kHz kept as WAV", audio(100000000, 16, 44100, 2), v, p, a, 0},
        {"16-bit 44.1 kHz to lossless", audio(100000000, 16, 44100, 2), v, p,
         m4a(AudioShrinkSettings::Format::Lossless), 44999999},
        {"16-bit 44.1 kHz to AAC 256", audio(100000000, 16, 44100, 2), v, p,
         m4a(AudioShrinkSettings::Format::Aac256), 81859410},
        {"AAC above the source rate", audio(100000000, 16, 4000, 1), v, p, m4a(AudioShrinkSettings::Format::Aac128),
         0},
        // A tenth of the size (0.9 of the rate) is not enough.
        {"exactly a tenth", audio(100000000, 16, 50000, 2), v, p, AudioShrinkSettings{{}, false, 24, 45000}, 0},
    };
    // Compared to the byte, so a change in rounding shows: lossless saves 44,999,999 here, not an
    // even 45 %.
    for (const auto& c : cases)
        EXPECT_EQ(c.info.estimate(c.video, c.photo, c.audio), c.expect) << c.what;
}

TEST(ShrinkEstimate, OnlineOnlyFilesPromiseOnlyWhatNeedsNoFacts)
{
    // Kind comes from the extension alone, in either case. The saving is 0 because a video's
    // estimate needs a bit rate, and nothing has been read from the file yet.
    const auto movie = ShrinkInfo::unseen(QStringLiteral("Holiday.MP4"), 100000000);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->kind, ShrinkInfo::Kind::Video);
    EXPECT_EQ(movie->source, QStringLiteral("cloud"));
    EXPECT_TRUE(movie->onlineOnly);
    EXPECT_EQ(movie->sourceLabel(), QStringLiteral("Only in the cloud"));
    EXPECT_EQ(movie->estimate({}, {}, {}), 0);
    EXPECT_FALSE(ShrinkInfo::unseen(QStringLiteral("notes.txt"), 5));

    const auto pic = ShrinkInfo::unseen(QStringLiteral("a.jpg"), 1000000);
    EXPECT_EQ(pic->estimate({}, PhotoShrinkSettings{}, {}), 0);
    // HEIC is estimated as a share of the old size, about 50.3 % kept, so it needs no pixel count.
    // The probed JPEG of 5,000,000 bytes above keeps the same share.
    EXPECT_EQ(pic->estimate({}, PhotoShrinkSettings{0.9, 0, true, true}, {}), 497361);

    const auto song = ShrinkInfo::unseen(QStringLiteral("a.aiff"), 1000000);
    EXPECT_EQ(song->estimate({}, {}, AudioShrinkSettings{}), 0);
    // Lossless likewise counts on 55 % of the size, whatever the depth and rate turn out to be.
    EXPECT_EQ(song->estimate({}, {}, AudioShrinkSettings{AudioShrinkSettings::Format::Lossless, true, 24, 48000}),
              449999);
    // With the depth unknown, the default limits promise nothing, since the file may already meet
    // them. A limit of 8 bits halves even 16-bit samples, so half the size can be promised.
    EXPECT_EQ(song->estimate({}, {}, AudioShrinkSettings{AudioShrinkSettings::Format::Lossless, false, 8, 48000}),
              500000);
}

TEST(ShrinkInfo, LabelsAndEquality)
{
    const struct {
        const char* source;
        const char* label;
    } cases[] = {{"h264", "H.264 video"}, {"hevc", "HEVC video"}, {"prores", "ProRes video"}, {"other", "Video"},
                 {"jpg", "JPEG photo"},   {"png", "PNG image"},   {"tiff", "TIFF image"},     {"bmp", "BMP image"},
                 {"pcm", "Uncompressed audio"}};
    for (const auto& c : cases) {
        // The kind stays at its default, so the label must come from the source word alone.
        ShrinkInfo i;
        i.source = QString::fromLatin1(c.source);
        EXPECT_EQ(i.sourceLabel(), QString::fromUtf8(c.label));
    }
    ShrinkInfo a = video(1, 2, 3, 4, 5), b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    // Being online-only is part of equality, so the same file counts as a different info once its
    // contents are on the disk.
    b.onlineOnly = true;
    EXPECT_NE(a, b);
}
