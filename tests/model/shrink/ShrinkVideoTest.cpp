// Video re-encoding read back with ffprobe: HEVC tagged hvc1, Main10 for HDR,
// colour tags, rotation, every audio track, metadata; the preview clip; the
// refusals that write nothing; the length check.
#include "MediaFixture.h"
#include "model/shrink/ShrinkInPlace.h"
#include "model/shrink/ShrinkVideo.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

// Keeps the streams of one type in file order. When there are none, at(0) on the result gives an
// undefined value that turns into an empty object, so the checks fail instead of crashing.
QJsonArray streamsOf(const QJsonObject& probe, const char* type)
{
    QJsonArray out;
    for (const auto& s : probe.value("streams").toArray()) {
        if (s.toObject().value("codec_type").toString() == QLatin1String(type))
            out.append(s);
    }
    return out;
}

double durationOf(const QJsonObject& probe)
{
    // ffprobe writes the duration as a JSON string, so it goes through text first; asking the JSON
    // value for a number directly would give 0.
    return probe.value("format").toObject().value("duration").toString().toDouble();
}

// Turns a thrown Failure into its kind, so tests can compare it. An empty result means that the
// call returned normally; exceptions of other types pass through to the test.
std::optional<Shrinker::Failure::Kind> failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Shrinker::Failure& e) {
        return e.kind();
    }
    return std::nullopt;
}
}  // namespace

TEST(ShrinkVideo, FullConversionKeepsTracksRotationAndMetadata)
{
    const QString dir = makeTempDir();
    // The explicit maps in the first step are needed because ffmpeg would otherwise pick a single
    // audio track. The tracks differ in sample rate and channels.
    const QString plain = dir + "/plain.mov", src = dir + "/phone.mov";
    // Two audio tracks, a title, a 90° display rotation, BT.709 colour tags.
    ASSERT_TRUE(makeMedia(plain, testVideoInput() + testToneInput(2, 48000, 2) + testToneInput(2, 44100, 1)
                                     + QStringList{"-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "libx264",
                                                   "-b:v", "3M", "-pix_fmt", "yuv420p", "-color_primaries", "bt709",
                                                   "-color_trc", "bt709", "-colorspace", "bt709", "-c:a", "aac",
                                                   "-metadata", "title=Beach day"}));
    // This ffmpeg writes the rotation only when it copies the stream.
    ASSERT_TRUE(makeMedia(src, {"-i", plain, "-map", "0", "-c", "copy", "-metadata:s:v:0", "rotate=90"}));
    const QString out = dir + "/.korvane-ABCDEF-phone.mov";
    Shrinker::transcodeVideo(enc(src), enc(out), Shrinker::VideoFileType::QuickTime, VideoShrinkSettings{});
    const QJsonObject p = probeJson(out);
    const QJsonObject v = streamsOf(p, "video").at(0).toObject();
    EXPECT_EQ(v.value("codec_name").toString(), "hevc");
    EXPECT_EQ(v.value("codec_tag_string").toString(), "hvc1");
    // The stored width stays 320, so the turn is carried as side data and not worked into the
    // pixels.
    EXPECT_EQ(v.value("width").toInt(), 320);
    EXPECT_EQ(v.value("nb_frames").toString(), "60");  // every frame through to the encoder's flush
    EXPECT_EQ(v.value("color_primaries").toString(), "bt709");
    EXPECT_EQ(v.value("color_transfer").toString(), "bt709");
    EXPECT_EQ(v.value("color_space").toString(), "bt709");
    // The angle may be reported as 90 or -90, so only its size counts. Side data of other kinds
    // has no rotation, reads as 0 and leaves the flag alone.
    bool rotated = false;
    for (const auto& sd : v.value("side_data_list").toArray())
        rotated |= std::abs(sd.toObject().value("rotation").toInt()) == 90;
    EXPECT_TRUE(rotated) << QJsonDocument(v).toJson().toStdString();
    EXPECT_EQ(streamsOf(p, "audio").size(), 2);
    EXPECT_EQ(p.value("format").toObject().value("tags").toObject().value("title").toString(), "Beach day");
    EXPECT_NO_THROW(Shrinker::sameLength(enc(src), enc(out)));
    // The length check deletes a copy that fails it, so the file must still be here after passing.
    EXPECT_TRUE(QFile::exists(out));
}

TEST(ShrinkVideo, HdrBecomesMain10AndSmallerSizesStayEven)
{
    const QString dir = makeTempDir();
    const QString src = dir + "/hdr.mp4";
    ASSERT_TRUE(makeMedia(src, testVideoInput(1, "320x240") + QStringList{"-c:v", "libx265", "-pix_fmt", "yuv420p10le",
                                                                          "-b:v", "3M", "-tag:v", "hvc1",
                                                                          "-x265-params", "log-level=error"}));
    const QString out = dir + "/small.mp4";
    // The limit applies to the short side: 320×240 scaled by 121/240 is about 161.3×121. Video
    // with 4:2:0 colour needs even sides, so the result is 162×122, one pixel over the limit in
    // height.
    Shrinker::transcodeVideo(enc(src), enc(out), Shrinker::VideoFileType::Mpeg4, VideoShrinkSettings{0.75, 121});
    const QJsonObject v = streamsOf(probeJson(out), "video").at(0).toObject();
    // Profile and pixel format are both checked, since ten bits per sample must survive from the
    // source to the encoded stream.
    EXPECT_EQ(v.value("profile").toString(), "Main 10");
    EXPECT_EQ(v.value("pix_fmt").toString(), "yuv420p10le");
    EXPECT_EQ(v.value("width").toInt(), 162);
    EXPECT_EQ(v.value("height").toInt(), 122);
    // No colour tags on the source: none invented.
    EXPECT_FALSE(v.contains("color_primaries") && v.value("color_primaries").toString() != "unknown");
}

TEST(ShrinkVideo, PreviewClipIsSilentTimedFromZeroEvenWithoutGain)
{
    const QString dir = makeTempDir();
    const QString src = dir + "/long.mov";
    // 300 kbit/s: a full conversion would not pay (the 500 kbit/s floor is above 85 %).
    ASSERT_TRUE(makeMedia(src, testVideoInput(6) + testToneInput(6)
                                   + QStringList{"-c:v", "libx264", "-b:v", "300k", "-c:a", "aac", "-metadata",
                                                 "title=Long"}));
    const QString full = dir + "/full.mov";
    // 85 % of 300 kbit/s is 255, well under the 500 floor, so the full conversion is refused.
    EXPECT_EQ(failureOf([&] {
                  Shrinker::transcodeVideo(enc(src), enc(full), Shrinker::VideoFileType::QuickTime, {});
              }),
              Shrinker::Failure::Kind::NoGain);
    EXPECT_FALSE(QFile::exists(full));  // refused before anything was written

    const QString clip = dir + "/clip.mov";
    // The range is a start and a length in seconds: from 2 s, for 2 s. Giving a range lifts the
    // gain check, so the same source that was just refused is converted here.
    Shrinker::transcodeVideo(enc(src), enc(clip), Shrinker::VideoFileType::QuickTime, {},
                             Shrinker::SampleRange{2, 2});
    const QJsonObject p = probeJson(clip);
    EXPECT_EQ(streamsOf(p, "audio").size(), 0);
    EXPECT_EQ(streamsOf(p, "video").size(), 1);
    // Two seconds at 30 frames per second, so neither end of the range loses or gains a frame.
    EXPECT_EQ(streamsOf(p, "video").at(0).toObject().value("nb_frames").toString(), "60");
    EXPECT_NEAR(durationOf(p), 2.0, 0.1);
    // Timestamps are moved back by the start of the range; left as they were, the clip would begin
    // at about 2 s.
    EXPECT_NEAR(streamsOf(p, "video").at(0).toObject().value("start_time").toString().toDouble(), 0.0, 0.05);
    EXPECT_FALSE(p.value("format").toObject().value("tags").toObject().contains("title"));
}

TEST(ShrinkVideo, RefusalsLeaveWhatIsThere)
{
    const QString dir = makeTempDir();
    const QString src = dir + "/a.mov";
    // At 3 Mbit/s a conversion pays, so the refusals below can't be mistaken for NoGain.
    ASSERT_TRUE(makeMedia(src, testVideoInput(1) + QStringList{"-c:v", "libx264", "-b:v", "3M"}));
    writeFile(dir + "/list.mov", "#EXTM3U\n#EXTINF:1.0,\na.mov\n#EXT-X-ENDLIST\n");
    EXPECT_EQ(failureOf([&] {
                  Shrinker::transcodeVideo(enc(dir + "/list.mov"), enc(dir + "/o1.mov"),
                                           Shrinker::VideoFileType::QuickTime, {});
              }),
              Shrinker::Failure::Kind::CantRead);
    EXPECT_FALSE(QFile::exists(dir + "/o1.mov"));

    // The destination is created exclusively: a file already there is kept.
    writeFile(dir + "/taken.mov", "mine");
    EXPECT_EQ(failureOf([&] {
                  Shrinker::transcodeVideo(enc(src), enc(dir + "/taken.mov"), Shrinker::VideoFileType::QuickTime, {});
              }),
              Shrinker::Failure::Kind::ExportFailed);
    // The content is read back because a file that had been emptied or overwritten would still
    // exist.
    QFile kept(dir + "/taken.mov");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");

    // The flag is set before the call, so this covers a cancel that comes before any work.
    // Cancelling has no kind of its own and is reported as ExportFailed.
    std::atomic<bool> stop{true};
    EXPECT_EQ(failureOf([&] {
                  Shrinker::transcodeVideo(enc(src), enc(dir + "/o2.mov"), Shrinker::VideoFileType::QuickTime, {},
                                           std::nullopt, &stop);
              }),
              Shrinker::Failure::Kind::ExportFailed);
}

TEST(ShrinkVideo, StopsMidwayWhenCancelled)
{
    const QString dir = makeTempDir();
    const QString src = dir + "/long.mov", out = dir + "/o.mov";
    // Twenty seconds at 1280×720 keep the encoder busy long enough to be interrupted. The
    // ultrafast preset only shortens the making of the source.
    ASSERT_TRUE(makeMedia(src, testVideoInput(20, "1280x720") + testToneInput(20)
                                   + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-b:v", "8M", "-c:a",
                                                 "aac"}));
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    // Not atomic, since the conversion thread writes it and this thread reads it only after
    // join().
    std::optional<Shrinker::Failure::Kind> failure;
    std::thread conversion([&] {
        // The Failure has to be caught inside the thread, because an exception leaving a thread's
        // function ends the whole process.
        failure = failureOf([&] {
            Shrinker::transcodeVideo(enc(src), enc(out), Shrinker::VideoFileType::QuickTime, {}, std::nullopt,
                                     &stop);
        });
        ended = true;
    });
    // Cancel once encoded video is reaching the file, i.e. with frames queued
    // and in the encoder.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // Waits for 256 KiB of output, the end of the conversion or the three-minute guard, whichever
    // comes first. Until the output is created its size reads as 0, so the loop simply goes on.
    while (!ended && QFile(out).size() < 256 * 1024 && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Taken before the flag is set, so that an end caused by the cancel isn't counted as an early
    // one.
    const bool caughtMidway = !ended;
    stop = true;
    // The join comes before the skip below, which returns from the test: destroying a thread that
    // is still joinable would end the process.
    conversion.join();
    if (!caughtMidway)
        GTEST_SKIP() << "the conversion ended before it could be cancelled";
    EXPECT_EQ(failure, Shrinker::Failure::Kind::ExportFailed);
}

TEST(ShrinkVideo, LengthCheckAllowsUnderHalfASecond)
{
    const QString dir = makeTempDir();
    // Against 3.0 s, the 2.6 s file is 0.4 s short and passes. The 2.5 s file is exactly 0.5 s
    // short and is refused, so the limit itself is already too much.
    ASSERT_TRUE(makeMedia(dir + "/orig.wav", testToneInput(3.0)));
    ASSERT_TRUE(makeMedia(dir + "/close.wav", testToneInput(2.6)));
    ASSERT_TRUE(makeMedia(dir + "/short.wav", testToneInput(2.5)));
    EXPECT_NO_THROW(Shrinker::sameLength(enc(dir + "/orig.wav"), enc(dir + "/close.wav")));
    EXPECT_TRUE(QFile::exists(dir + "/close.wav"));
    EXPECT_EQ(failureOf([&] { Shrinker::sameLength(enc(dir + "/orig.wav"), enc(dir + "/short.wav")); }),
              Shrinker::Failure::Kind::Mismatch);
    // A mismatch also removes the second file, the copy, so a cut-off result isn't left behind.
    EXPECT_FALSE(QFile::exists(dir + "/short.wav"));
}

TEST(ShrinkFailure, SentencesAndEquality)
{
    EXPECT_EQ(Shrinker::Failure::exportFailed("Exactly this.").message(), "Exactly this.");
    EXPECT_EQ(Shrinker::Failure::noGain(), Shrinker::Failure::noGain());
    // Both have the same kind, so equality must compare the text as well.
    EXPECT_FALSE(Shrinker::Failure::exportFailed("a") == Shrinker::Failure::exportFailed("b"));
    EXPECT_EQ(Shrinker::Failure::onlineOnly().message(),
              "It's online-only now, so it takes no space on this computer.");
    EXPECT_STREQ(Shrinker::Failure::cantRead().what(), "Korvane couldn't open it.");
}

TEST(ShrinkVideo, ShrinksAMovieInPlaceWithTheRealEncoder)
{
    const QString dir = makeTempDir();
    const QString path = dir + "/holiday.mp4";
    ASSERT_TRUE(makeMedia(path, testVideoInput(2) + testToneInput(2)
                                    + QStringList{"-c:v", "libx264", "-b:v", "4M", "-c:a", "aac"}));
    // The size has to be noted before the call, because afterwards this path holds the converted
    // movie.
    const QByteArray before = QFile(path).size() > 0 ? QByteArray::number(QFile(path).size()) : QByteArray();
    const auto r = Shrinker::shrink(enc(path), ShrinkSettings{});
    EXPECT_EQ(r.newPath, path);
    EXPECT_GT(r.saved, 0);
    // Must hold before the trashed path is dereferenced below.
    ASSERT_TRUE(r.trashed);
    // The trashed file has the old size, which shows that the original was set aside and not the
    // new copy.
    EXPECT_EQ(QByteArray::number(QFile(*r.trashed).size()), before);
    const QJsonObject p = probeJson(path);
    EXPECT_EQ(streamsOf(p, "video").at(0).toObject().value("codec_tag_string").toString(), "hvc1");
    EXPECT_EQ(streamsOf(p, "audio").size(), 1);
    // Names starting with a dot are hidden on Unix and left out of a plain listing, so without the
    // Hidden filter this check would pass even with working files left over.
    EXPECT_TRUE(QDir(dir).entryList({".korvane-*"}, QDir::Files | QDir::Hidden).isEmpty());
}
