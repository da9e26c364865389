#pragma once
// The media module's own functions behind its table (MediaModule.h): the
// same calls as the light headers of the platform layer, in this module's
// namespace so they never stand in for the forwarding ones of the core.
#include "platform/MediaModule.h"

namespace korvane::platform::media {

std::optional<MediaFacts> probeMedia(const QByteArray& path, MediaContainer container);
bool canEncodeHevc();
VideoEncodeResult encodeVideo(const VideoEncodeJob& job);
AudioEncodeResult encodeAudio(const AudioEncodeJob& job);
QImage decodeHeic(const QByteArray& data);
std::optional<QByteArray> encodeHeic(const QImage& image, double quality, int orientation, const QByteArray& exifTiff,
                                     const QByteArray& icc, QString* error);

}  // namespace korvane::platform::media
