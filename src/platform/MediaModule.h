#pragma once
// The table of the media module (libkorvane_media.so: FFmpeg's libraries and
// libheif), which the light media headers of this layer forward to. Both
// sides include this header; only the module includes the libraries'.
// Loaded on the first probe or conversion (platform/Module.h); a missing or
// broken module throws ModuleMissing from the forwarding calls.
#include "platform/AudioTranscoder.h"
#include "platform/HeifReader.h"
#include "platform/HeifWriter.h"
#include "platform/MediaProbe.h"
#include "platform/VideoTranscoder.h"

namespace korvane::platform {

struct MediaTable {
    std::optional<MediaFacts> (*probeMedia)(const QByteArray& path, MediaContainer container);
    bool (*canEncodeHevc)();
    VideoEncodeResult (*encodeVideo)(const VideoEncodeJob& job);
    AudioEncodeResult (*encodeAudio)(const AudioEncodeJob& job);
    QImage (*decodeHeic)(const QByteArray& data);
    std::optional<QByteArray> (*encodeHeic)(const QImage& image, double quality, int orientation,
                                            const QByteArray& exifTiff, const QByteArray& icc, QString* error);
};

// The module's table, loaded once. Throws ModuleMissing.
const MediaTable& mediaModule();

}  // namespace korvane::platform
