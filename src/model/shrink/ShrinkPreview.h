#pragma once
// Samples of what shrinking would make of a file, for the before/after
// comparison: a photo re-saved whole with the person's photo settings, or a
// stretch of a video re-encoded with the video settings, by the very routines
// a real shrink uses. Samples live in "Korvane-preview" inside the private
// temporary folder; each has a new name and belongs to its caller, who
// deletes it. Never put in place of a file, counted or written to history.
//
// Thread: blocking, on a pool thread; failures are thrown as Shrinker::Failure.
#include "model/shrink/ShrinkSettings.h"
#include "model/shrink/ShrinkVideo.h"

#include <QByteArray>
#include <QString>
#include <atomic>

namespace korvane::Shrinker {

// The samples' folder (made only when a sample is written); empty when no
// private temporary folder can be had.
QString previewDir();
// Removes the samples' folder with everything in it (no link followed).
void tidyPreviews();

// The sample's path; "heic" with asHEIC, else the photo's own extension in lower case.
QByteArray previewPhoto(const QByteArray& path, const PhotoShrinkSettings& settings);

struct VideoSample {
    QByteArray path;  // a QuickTime movie
    SampleRange range;
};
// The range the sample of a `duration`-second video covers: at most
// `seconds` long, starting a third of the way in and moved earlier so as not
// to run past the end; whole from 0 for short videos. Times in 1/600 s.
SampleRange sampleRange(double duration, double seconds);
VideoSample previewVideo(const QByteArray& path, const VideoShrinkSettings& settings, double seconds,
                         const std::atomic<bool>* cancel = nullptr);

}  // namespace korvane::Shrinker
