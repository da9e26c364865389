#pragma once
// Decodes the first audio track of a WAV or AIFF file and writes it again:
// as AAC or Apple Lossless in an M4A file, or as plain PCM in WAV/AIFF, at a
// given rate, channel count and depth (resampled and mixed by swresample).
// Source opened without following links, destination created exclusively
// and fsynced (see media/MediaIO.h). Thread: blocking, on a pool thread; the shrink
// engine reaches the application through the shrink area's state part.
#include "platform/MediaEncodeResult.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

namespace korvane::platform {

struct AudioEncodeJob {
    QByteArray source;
    QByteArray destination;   // must not exist yet
    const char* muxer = "ipod";  // "ipod" (m4a), "wav", "aiff"
    const char* encoder = "aac";  // "aac", "alac", "pcm_s16le", "pcm_s24le", "pcm_s16be", "pcm_s24be"
    int sampleRate = 0;
    int channels = 0;
    int bits = 16;        // alac and PCM: 16 or 24
    int64_t bitRate = 0;  // aac
    const std::atomic<bool>* cancel = nullptr;
};

using AudioEncodeResult = MediaEncodeResult;

// In the media module: throws ModuleMissing when it can't be loaded.
AudioEncodeResult encodeAudio(const AudioEncodeJob& job);

}  // namespace korvane::platform
