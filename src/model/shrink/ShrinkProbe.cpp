// Probing one media file for the facts the estimate and the encoders need.
// Blocking (header reads only); runs on a pool thread, reached through the
// shrink area's state part.
#include "model/shrink/ShrinkFinder.h"

#include "platform/MediaProbe.h"

#include <QFile>
#include <cstdlib>

namespace korvane::ShrinkFinder {

namespace {
// Packs four characters with the first in the lowest byte, so "avc1" becomes 0x31637661. Tags
// passed to videoSource must use the same order. The uint8_t casts keep characters above 127 from
// spreading their sign bit.
constexpr uint32_t probeFourcc(const char* s)
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16
        | uint32_t(uint8_t(s[3])) << 24;
}
}  // namespace

// A tag not listed here gives "other" rather than a failure, so the video can still be probed.
QString videoSource(uint32_t tag)
{
    if (tag == probeFourcc("avc1"))
        return QStringLiteral("h264");
    if (tag == probeFourcc("hvc1") || tag == probeFourcc("muxa"))
        return QStringLiteral("hevc");
    for (const auto& prores : {"apch", "apcn", "apco", "apcs", "ap4h", "ap4x"}) {
        if (tag == probeFourcc(prores))
            return QStringLiteral("prores");
    }
    return QStringLiteral("other");
}

// The extension alone picks the branch: photo, then sound, and everything else is opened as a
// movie. An empty result means that the needed track or facts could not be had.
std::optional<ShrinkInfo> probe(const QByteArray& pathBytes, int64_t size)
{
    const QString name = QFile::decodeName(pathBytes.mid(pathBytes.lastIndexOf('/') + 1));  // text only: its extension
    const QString ext = extensionOf(name);
    ShrinkInfo info;
    info.size = size;
    if (photoExts().contains(ext)) {
        info.kind = ShrinkInfo::Kind::Photo;
        info.source = ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ? QStringLiteral("jpg")
            : ext == QLatin1String("png")                                         ? QStringLiteral("png")
            : ext == QLatin1String("bmp")                                         ? QStringLiteral("bmp")
                                                                                  : QStringLiteral("tiff");
        // A photo whose size can't be read is still returned, with width and height left at their
        // defaults.
        if (const auto picture = platform::probePicture(pathBytes)) {
            info.width = picture->width;
            info.height = picture->height;
        }
        return info;
    }
    if (audioExts().contains(ext)) {
        const auto facts = platform::probeMedia(pathBytes, platform::MediaContainer::Sound);
        if (!facts || !facts->audio)
            return std::nullopt;
        info.kind = ShrinkInfo::Kind::Audio;
        info.source = QStringLiteral("pcm");
        info.sampleRate = facts->audio->sampleRate;
        // Depths of 16 or less, including 0, count as 16; 24 stays 24.
        info.bits = facts->audio->bitsPerChannel >= 17 ? facts->audio->bitsPerChannel : 16;
        // The uncompressed rate is calculated, not read: 24 bits x 2 channels x 48000 Hz is
        // 2,304,000 bits per second.
        info.bitrate = double(info.bits) * facts->audio->channels * info.sampleRate;
        return info;
    }
    const auto facts = platform::probeMedia(pathBytes, platform::MediaContainer::Movie);
    // A video without a positive bit rate or with no width is refused.
    if (!facts || !facts->video || !(facts->video->bitRate > 0) || facts->video->width == 0)
        return std::nullopt;
    info.kind = ShrinkInfo::Kind::Video;
    info.source = videoSource(facts->video->codecTag);
    // The probe may give signed sides; only their size matters here.
    info.width = std::abs(facts->video->width);
    info.height = std::abs(facts->video->height);
    info.bitrate = facts->video->bitRate;
    // Falls back to 30 frames per second when the file gives no usable rate.
    info.fps = facts->video->frameRate > 0 ? facts->video->frameRate : 30;
    info.hdr = facts->video->hdr;
    return info;
}

}  // namespace korvane::ShrinkFinder
