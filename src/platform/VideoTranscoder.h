#pragma once
// Re-encodes the first video track of a movie to HEVC (libx265, tagged
// 'hvc1') at a given size and average bit rate, copying the audio tracks as
// stored where the container takes them, the rotation and the metadata; or
// cuts a silent HEVC clip of a time range for a preview. The source is opened
// without following links and only as a QuickTime/MPEG-4 movie; the
// destination is created exclusively (see media/MediaIO.h) and fsynced when done.
//
// Thread: blocking, on a pool thread; one conversion per call, packets come
// interleaved from one reader. Each conversion encodes on one extra thread of
// its own (besides the decoder's and x265's), joined before the call returns. The shrink engine decides sizes and rates and
// reaches the application through the shrink area's state part.
#include "platform/MediaEncodeResult.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>

namespace korvane::platform {

struct VideoEncodeJob {
    QByteArray source;
    QByteArray destination;    // must not exist yet
    const char* muxer = "mov";  // "mp4", "ipod" (m4v) or "mov"
    int64_t width = 0;          // output picture size (even)
    int64_t height = 0;
    int64_t bitRate = 0;        // average, bits per second
    bool tenBit = false;        // 10-bit 4:2:0 (Main10), for HDR material
    // A preview clip of [start, start + duration) seconds, video only, no
    // metadata, timed from 0. Absent: the whole file with its audio.
    std::optional<double> sampleStart;
    double sampleDuration = 0;
    // Set from another thread to stop between packets.
    const std::atomic<bool>* cancel = nullptr;
};

using VideoEncodeResult = MediaEncodeResult;

// Both run in the media module: they throw ModuleMissing when it can't be
// loaded.
// Whether this FFmpeg can encode HEVC (libx265).
bool canEncodeHevc();

VideoEncodeResult encodeVideo(const VideoEncodeJob& job);

}  // namespace korvane::platform
