/*
 * Probes a sound file, fills in an encode job from its facts and the wanted format, and runs it.
 * Both public functions read the source first, so an unreadable one fails before an encoder
 * starts, and both pass `cancel` on in the job.
 */
#include "model/shrink/ShrinkAudio.h"

#include "model/shrink/EncodeOutcome.h"
#include "platform/AudioTranscoder.h"
#include "platform/MediaProbe.h"

#include <algorithm>

namespace korvane::Shrinker {

namespace {
platform::AudioTrackFacts soundFacts(const QByteArray& source)
{
    const auto facts = platform::probeMedia(source, platform::MediaContainer::Sound);
    // Channels and rate go straight into the jobs below, so a source without a usable value is
    // refused here.
    if (!facts || !facts->audio || facts->audio->channels < 1 || facts->audio->sampleRate < 1)
        throw Failure::cantRead();
    return *facts->audio;
}

void runAudio(const platform::AudioEncodeJob& job)
{
    throwIfNotDone(platform::encodeAudio(job));
}
}  // namespace

void transcodeAudio(const QByteArray& source, const QByteArray& destination, AudioShrinkSettings::Format format,
                    const std::atomic<bool>* cancel)
{
    const auto src = soundFacts(source);
    // A source that reports no depth counts as 16-bit.
    const int bits = src.bitsPerChannel > 0 ? src.bitsPerChannel : 16;
    platform::AudioEncodeJob job;
    job.source = source;
    job.destination = destination;
    job.muxer = "ipod";
    job.cancel = cancel;
    if (format == AudioShrinkSettings::Format::Lossless) {
        job.encoder = "alac";
        job.sampleRate = int(src.sampleRate);
        job.channels = src.channels;
        // This encoder writes 16 or 24 bits: a 20-bit source becomes 24.
        job.bits = bits < 17 ? 16 : 24;
    } else {
        job.encoder = "aac";
        // The rate is lowered but not raised: 96000 becomes 48000, 44100 stays.
        job.sampleRate = int(std::min(48000.0, src.sampleRate));
        // Surround sound is brought down to stereo, while mono stays mono.
        job.channels = std::min(src.channels, 2);
        job.bitRate = format == AudioShrinkSettings::Format::Aac256 ? 256000 : 128000;
    }
    runAudio(job);
}

void resaveAudio(const QByteArray& source, const QByteArray& destination, bool aiff,
                 const AudioShrinkSettings& settings, const std::atomic<bool>* cancel)
{
    const auto src = soundFacts(source);
    // Sources of 17 bits or more stay 24-bit under a cap of 24 or more
    // (a 20-bit source too); everything else becomes 16-bit.
    const bool deep = src.bitsPerChannel >= 17 && settings.maxBits >= 24;
    platform::AudioEncodeJob job;
    job.source = source;
    job.destination = destination;
    job.muxer = aiff ? "aiff" : "wav";
    job.encoder = deep ? (aiff ? "pcm_s24be" : "pcm_s24le") : (aiff ? "pcm_s16be" : "pcm_s16le");
    job.bits = deep ? 24 : 16;
    // The cap works one way too: under a maximum of 48000, a 44100 source keeps its rate.
    job.sampleRate = int(std::min(settings.maxRate, src.sampleRate));
    job.channels = src.channels;
    job.cancel = cancel;
    runAudio(job);
}

}  // namespace korvane::Shrinker
