#pragma once
// Writing an uncompressed WAV or AIFF file again smaller: as AAC or Apple
// Lossless in an M4A file, or as WAV/AIFF with a capped depth and rate.
// Thread: blocking, on a pool thread; failures thrown as Shrinker::Failure.
// The shrink area's state part reaches it through the shrink job.
#include "model/shrink/ShrinkFailure.h"
#include "model/shrink/ShrinkSettings.h"

#include <QByteArray>
#include <atomic>

namespace korvane::Shrinker {

void transcodeAudio(const QByteArray& source, const QByteArray& destination, AudioShrinkSettings::Format format,
                    const std::atomic<bool>* cancel = nullptr);
// `aiff`: big-endian AIFF, else little-endian WAV.
void resaveAudio(const QByteArray& source, const QByteArray& destination, bool aiff,
                 const AudioShrinkSettings& settings, const std::atomic<bool>* cancel = nullptr);

}  // namespace korvane::Shrinker
