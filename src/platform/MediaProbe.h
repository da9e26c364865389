#pragma once
// Reads the facts of a media file from its headers (FFmpeg's demuxers), never
// decoding pictures or sound: the first video track's codec tag, size, data
// rate, frame rate and HDR character; the first audio track's rate, channels
// and bit depth; the duration. Photos: the pixel size from the image header.
// Opened without following a final link (see media/MediaIO.h). Thread: any.
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace korvane::platform {

enum class MediaContainer { Movie, Sound };  // QuickTime/MPEG-4 family; WAV or AIFF

struct VideoTrackFacts {
    uint32_t codecTag = 0;  // the fourcc as stored ('avc1', 'hvc1', 'apch'…), first byte lowest
    int64_t width = 0;      // as stored, without the display rotation
    int64_t height = 0;
    double bitRate = 0;    // bits per second; 0 when unknown
    double frameRate = 0;  // 0 when unknown
    bool hdr = false;      // HLG or PQ transfer, or 9 or more bits per component
    int bitsPerComponent = 0;
    int rotation = 0;  // the clockwise quarter turn a player shows it with: 0, 90, 180 or 270
    double seconds = 0;  // the track's own length, without a late start; 0 when unknown
};

struct AudioTrackFacts {
    double sampleRate = 0;
    int channels = 0;
    int bitsPerChannel = 0;  // 0 for compressed formats
};

struct MediaFacts {
    std::optional<VideoTrackFacts> video;
    std::optional<AudioTrackFacts> audio;
    int audioTracks = 0;
    double durationSeconds = 0;
};

// Nothing when the file cannot be opened as that kind of container. In the
// media module: throws ModuleMissing when it can't be loaded.
std::optional<MediaFacts> probeMedia(const QByteArray& path, MediaContainer container);

struct PictureSize {
    int64_t width = 0;
    int64_t height = 0;
};
// The stored pixel size of an image; nothing when its header can't be read.
std::optional<PictureSize> probePicture(const QByteArray& path);

}  // namespace korvane::platform
