#pragma once
// Turning a video into a smaller HEVC copy (or a short silent clip for the
// preview) with the person's settings, and the length check every new video
// or audio copy passes before it may replace its original.
//
// Thread: blocking, on a pool thread (QtConcurrent::run); failures are thrown
// as Shrinker::Failure. The shrink area's state part runs these through the
// shrink job and the preview.
#include "model/shrink/ShrinkFailure.h"
#include "model/shrink/ShrinkSettings.h"

#include <QByteArray>
#include <atomic>
#include <optional>

namespace korvane::Shrinker {

enum class VideoFileType { Mpeg4, M4v, QuickTime };

struct SampleRange {
    double start = 0;     // seconds
    double duration = 0;  // seconds
};

// Writes `destination` (which must not exist). A full conversion (no sample)
// is refused with noGain before anything is written when the target bit rate
// is above 85 % of the track's own; a sample is always made.
void transcodeVideo(const QByteArray& source, const QByteArray& destination, VideoFileType type,
                    const VideoShrinkSettings& settings, const std::optional<SampleRange>& sample = std::nullopt,
                    const std::atomic<bool>* cancel = nullptr);

// Passes when both files last equally long (within half a second);
// otherwise removes `copy` and throws mismatch.
void sameLength(const QByteArray& original, const QByteArray& copy);

}  // namespace korvane::Shrinker
