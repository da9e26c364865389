// The light side of the media calls: each forwards to the media module,
// loaded the first time one is made (so a run that never probes or converts
// media never loads FFmpeg or libheif).
#include "platform/MediaModule.h"

#include "platform/Module.h"

namespace korvane::platform {

const MediaTable& mediaModule()
{
    return moduleTable<MediaTable>("media");
}

std::optional<MediaFacts> probeMedia(const QByteArray& path, MediaContainer container)
{
    return mediaModule().probeMedia(path, container);
}

bool canEncodeHevc()
{
    return mediaModule().canEncodeHevc();
}

VideoEncodeResult encodeVideo(const VideoEncodeJob& job)
{
    return mediaModule().encodeVideo(job);
}

AudioEncodeResult encodeAudio(const AudioEncodeJob& job)
{
    return mediaModule().encodeAudio(job);
}

QImage decodeHeic(const QByteArray& data)
{
    return mediaModule().decodeHeic(data);
}

std::optional<QByteArray> encodeHeic(const QImage& image, double quality, int orientation, const QByteArray& exifTiff,
                                     const QByteArray& icc, QString* error)
{
    return mediaModule().encodeHeic(image, quality, orientation, exifTiff, icc, error);
}

}  // namespace korvane::platform
