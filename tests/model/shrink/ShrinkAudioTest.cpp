// Audio written again, read back with ffprobe: AAC capped at 48 kHz and two
// channels, Apple Lossless keeping channels and depth, WAV/AIFF depth, rate
// and byte order; a file without sound; a WAV shrunk in place to M4A.
#include "MediaFixture.h"
#include "model/shrink/ShrinkAudio.h"
#include "model/shrink/ShrinkInPlace.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
QByteArray audioBytes(const QString& p)
{
    return QFile::encodeName(p);
}

// Gives an empty object when the file has no audio stream, so the checks on codec, rate or
// channels then fail on empty or zero values instead of crashing.
QJsonObject firstAudio(const QString& path)
{
    for (const auto& s : probeJson(path).value("streams").toArray()) {
        if (s.toObject().value("codec_type").toString() == QLatin1String("audio"))
            return s.toObject();
    }
    return {};
}
}  // namespace

TEST(ShrinkAudio, ConversionsToM4A)
{
    const QString dir = makeTempDir();
    const QString hiRes = dir + "/surround.wav";
    // Six channels at 96 kHz and 24 bits exceed both AAC caps, so one source shows AAC being cut
    // to 48 kHz stereo and Apple Lossless left alone.
    ASSERT_TRUE(makeMedia(hiRes, testToneInput(1, 96000, 6) + QStringList{"-c:a", "pcm_s24le"}));
    const struct {
        const char* name;
        AudioShrinkSettings::Format format;
        const char* codec;
        int rate;
        int channels;
        // ffprobe names the decoder's sample format: ALAC reads back as s32p when it holds more
        // than 16 bits and as s16p at 16, so s32p proves the depth survived.
        const char* sampleFmt;
    } cases[] = {
        {"aac.m4a", AudioShrinkSettings::Format::Aac256, "aac", 48000, 2, "fltp"},
        {"alac.m4a", AudioShrinkSettings::Format::Lossless, "alac", 96000, 6, "s32p"},
    };
    for (const auto& c : cases) {
        const QString out = dir + "/" + c.name;
        Shrinker::transcodeAudio(audioBytes(hiRes), audioBytes(out), c.format);
        const QJsonObject a = firstAudio(out);
        EXPECT_EQ(a.value("codec_name").toString(), c.codec) << c.name;
        // ffprobe writes sample_rate and bit_rate as JSON strings but channels as a number;
        // toInt() straight on the string value would give 0.
        EXPECT_EQ(a.value("sample_rate").toString().toInt(), c.rate) << c.name;
        EXPECT_EQ(a.value("channels").toInt(), c.channels) << c.name;
        EXPECT_EQ(a.value("sample_fmt").toString(), c.sampleFmt) << c.name;
    }
    // AAC only aims at its bit rate, so 216,000 to 296,000 bit/s passes.
    EXPECT_NEAR(firstAudio(dir + "/aac.m4a").value("bit_rate").toString().toDouble(), 256000, 40000);
}

TEST(ShrinkAudio, ResavedDepthRateAndByteOrder)
{
    const QString dir = makeTempDir();
    const QString deep = dir + "/deep.wav";
    ASSERT_TRUE(makeMedia(deep, testToneInput(1, 96000, 2) + QStringList{"-c:a", "pcm_s24le"}));
    const QString flt = dir + "/float.aiff";
    // 44.1 kHz lies under the 48 kHz limit and must stay, while the 32-bit float samples come down
    // to 24-bit integers, still big-endian as AIFF wants.
    ASSERT_TRUE(makeMedia(flt, testToneInput(1, 44100, 1) + QStringList{"-c:a", "pcm_f32be", "-f", "aiff"}));
    const struct {
        const char* name;
        QString source;
        bool aiff;
        // An upper bound, not the depth written: a limit of 20 rules out 24-bit samples, so c.wav
        // gets 16.
        int64_t maxBits;
        const char* codec;
        int rate;
    } cases[] = {
        {"a.wav", deep, false, 24, "pcm_s24le", 48000},
        {"b.wav", deep, false, 16, "pcm_s16le", 48000},
        {"c.wav", deep, false, 20, "pcm_s16le", 48000},
        {"d.aiff", flt, true, 24, "pcm_s24be", 44100},
    };
    for (const auto& c : cases) {
        const QString out = dir + "/" + c.name;
        Shrinker::resaveAudio(audioBytes(c.source), audioBytes(out), c.aiff,
                              AudioShrinkSettings{AudioShrinkSettings::Format::Lossless, false, c.maxBits, 48000});
        const QJsonObject a = firstAudio(out);
        EXPECT_EQ(a.value("codec_name").toString(), c.codec) << c.name;
        EXPECT_EQ(a.value("sample_rate").toString().toInt(), c.rate) << c.name;
    }
}

TEST(ShrinkAudio, NoSoundAndShrinkingInPlace)
{
    const QString dir = makeTempDir();
    // These bytes have no RIFF header, so there is no sound to find in spite of the name; the call
    // must throw and leave no output file behind.
    writeFile(dir + "/silent.wav", QByteArray(4000, 'x'));
    EXPECT_THROW(Shrinker::resaveAudio(audioBytes(dir + "/silent.wav"), audioBytes(dir + "/o.wav"), false, {}),
                 Shrinker::Failure);
    EXPECT_FALSE(QFile::exists(dir + "/o.wav"));

    const QString take = dir + "/take.wav";
    ASSERT_TRUE(makeMedia(take, testToneInput(2, 48000, 2) + QStringList{"-c:a", "pcm_s24le"}));
    ShrinkSettings s;
    // M4A changes the extension, so the result is take.m4a and the old name take.wav must be gone
    // afterwards.
    s.audio.asM4A = true;
    s.audio.format = AudioShrinkSettings::Format::Aac128;
    const auto r = Shrinker::shrink(audioBytes(take), s);
    EXPECT_EQ(r.newPath, dir + "/take.m4a");
    EXPECT_FALSE(QFile::exists(take));
    EXPECT_EQ(firstAudio(r.newPath).value("codec_name").toString(), "aac");
    ASSERT_TRUE(r.trashed);
    EXPECT_TRUE(QFile::exists(*r.trashed));
}
