/*
 * Probes a video, works out the output size and bit rate from the settings and hands one filled
 * job to the platform encoder. A separate check compares the lengths of an original and its copy,
 * and deletes the copy if they differ or can't be read.
 */
#include "model/shrink/ShrinkVideo.h"

#include "model/shrink/EncodeOutcome.h"
#include "model/shrink/ShrinkEntry.h"
#include "platform/MediaProbe.h"
#include "platform/PermanentDelete.h"
#include "platform/VideoTranscoder.h"

#include <cmath>

namespace korvane::Shrinker {

namespace {
// Audio and video copies alike are checked against their own container kind.
std::optional<double> lengthOf(const QByteArray& path)
{
    // The first container kind that can be probed gives the length, so callers needn't say whether
    // the file is video or audio.
    for (const auto kind : {platform::MediaContainer::Movie, platform::MediaContainer::Sound}) {
        if (const auto facts = platform::probeMedia(path, kind))
            return facts->durationSeconds;
    }
    return std::nullopt;
}
}  // namespace

void transcodeVideo(const QByteArray& source, const QByteArray& destination, VideoFileType type,
                    const VideoShrinkSettings& settings, const std::optional<SampleRange>& sample,
                    const std::atomic<bool>* cancel)
{
    const auto facts = platform::probeMedia(source, platform::MediaContainer::Movie);
    if (!facts || !facts->video)
        throw Failure::cantRead();
    const auto& v = *facts->video;
    // Negative dimensions are made positive before the size and bit rate are derived from them.
    const int64_t w = std::abs(v.width), h = std::abs(v.height);
    const auto out = settings.outputSize(w, h);
    const double target = ShrinkInfo::videoTargetBitrate(settings, w, h, v.frameRate, v.hdr);
    // For a track of 10,000,000 bit/s a target of 8,600,000 is refused and 8,400,000 goes ahead. A
    // track whose bit rate reads as 0 can't be compared, so it is converted.
    if (!sample && v.bitRate > 0 && target > 0.85 * v.bitRate)
        throw Failure::noGain();

    platform::VideoEncodeJob job;
    job.source = source;
    job.destination = destination;
    job.muxer = type == VideoFileType::Mpeg4 ? "mp4" : type == VideoFileType::M4v ? "ipod" : "mov";
    job.width = out.w;
    job.height = out.h;
    job.bitRate = int64_t(target);
    job.tenBit = v.hdr;
    if (sample) {
        job.sampleStart = sample->start;
        job.sampleDuration = sample->duration;
    }
    job.cancel = cancel;
    throwIfNotDone(platform::encodeVideo(job));
}

void sameLength(const QByteArray& original, const QByteArray& copy)
{
    // The limit is strict: 120.0 and 120.4 seconds pass, 120.0 and 120.5 don't.
    const auto a = lengthOf(original);
    const auto b = lengthOf(copy);
    // A length that can't be read, or isn't a number, fails the check.
    if (a && b && std::isfinite(*a) && std::isfinite(*b) && std::abs(*a - *b) < 0.5)
        return;
    // Must come before the throw, which leaves the function. The result isn't looked at, so
    // mismatch is reported either way.
    platform::removeEntryNoFollow(copy.toStdString());
    throw Failure::mismatch();
}

}  // namespace korvane::Shrinker
