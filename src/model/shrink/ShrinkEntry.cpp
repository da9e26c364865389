/*
 * Predicts how many bytes shrinking a media file would save, and decides which past shrinks can
 * still be compared with their originals. An estimate picks the ratio function for the file's
 * kind, caps its result at 1 and turns it into bytes. The functions trade in ratios of new size to
 * old, so unknown facts mostly lead to a ratio of 1 or more and thus to no promised saving.
 */
#include "model/shrink/ShrinkEntry.h"

#include "model/shrink/ShrinkFinder.h"
#include "model/trash/HistoryEntry.h"
#include "platform/NoReplaceMove.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {
// The ratio of the new size to the old, before it is capped at 1.
double videoShrinkRatio(const ShrinkInfo& f, const VideoShrinkSettings& s)
{
    if (!(f.bitrate > 0))
        return 1;
    const double target = ShrinkInfo::videoTargetBitrate(s, f.width, f.height, f.fps, f.hdr);
    // A target above 70% of the source rate counts as no gain: a source of 8,000,000 bit/s needs a
    // target of at most 5,600,000, and one of 2,566,080 gives about 0.32.
    if (target > 0.7 * f.bitrate)
        return 1;
    return target / f.bitrate;
}

double photoShrinkRatio(const ShrinkInfo& f, const PhotoShrinkSettings& s)
{
    double ratio;
    if (s.asHEIC) {
        // At quality 1 the base is 0.63, which makes about 0.35 for a PNG and 0.16 for a TIFF or
        // BMP. An online-only photo has none of these sources and gets the plain base.
        const double base = 0.55 * std::pow(s.quality, 2.5) + 0.08;
        if (f.source == QLatin1String("png"))
            ratio = base * 0.55;
        else if (f.source == QLatin1String("tiff") || f.source == QLatin1String("bmp"))
            ratio = base * 0.25;
        else
            ratio = base;
    } else if (f.source == QLatin1String("jpg")) {
        ratio = 0.6 * s.quality * s.quality + 0.15;
    } else if (f.source == QLatin1String("tiff")) {
        ratio = 0.6;
    } else {
        ratio = 1;  // a PNG or BMP kept in its format only gains from scaling
    }
    const int64_t longSide = std::max(f.width, f.height);
    if (s.maxLongSide > 0 && longSide > s.maxLongSide) {
        // The size follows the pixel count, so the scale is squared: 4000 pixels limited to 2000
        // leave a quarter.
        const double scale = double(s.maxLongSide) / double(longSide);
        ratio *= scale * scale;
    }
    return ratio;
}

double audioShrinkRatio(const ShrinkInfo& f, const AudioShrinkSettings& s)
{
    if (s.asM4A) {
        switch (s.format) {
        case AudioShrinkSettings::Format::Lossless:
            return 0.55;
        case AudioShrinkSettings::Format::Aac256:
            // An unknown bit rate of 0 makes this ratio huge, which estimate() then caps, so no
            // saving is shown.
            return 256000.0 / std::max(1.0, f.bitrate);
        case AudioShrinkSettings::Format::Aac128:
            return 128000.0 / std::max(1.0, f.bitrate);
        }
    }
    const double sourceBits = f.bits > 16 ? double(f.bits) : 16.0;
    const double sourceRate = std::max(1.0, f.sampleRate);
    // A 24-bit source at 96,000 Hz limited to 16 bits and 48,000 Hz gives 16/24 × 1/2, a third.
    return std::min(double(s.maxBits), sourceBits) / sourceBits * std::min(s.maxRate, sourceRate) / sourceRate;
}
}  // namespace

QString ShrinkInfo::rawValue(Kind k)
{
    switch (k) {
    case Kind::Video:
        return QStringLiteral("video");
    case Kind::Photo:
        return QStringLiteral("photo");
    case Kind::Audio:
        return QStringLiteral("audio");
    }
    return {};
}

double ShrinkInfo::videoTargetBitrate(const VideoShrinkSettings& settings, int64_t width, int64_t height, double fps,
                                      bool hdr)
{
    const auto out = settings.outputSize(width, height);
    double pixels = double(out.w) * double(out.h);
    if (pixels < 2)
        pixels = 1;
    // At quality 0.5 this is 0.04125 bits per pixel, so 1920 × 1080 at 30 frames a second needs
    // 2,566,080 bit/s.
    double bpp = 0.105 * settings.quality * settings.quality + 0.015;
    if (pixels > 2073600)
        bpp *= std::pow(2073600.0 / pixels, 0.25);
    if (hdr)
        bpp *= 1.15;
    // An unknown frame rate counts as 30, and frames beyond 60 count half, so 120 becomes 90.
    double rate = fps;
    if (rate <= 0)
        rate = 30;
    else if (rate > 60)
        rate = (rate - 60) * 0.5 + 60;
    return std::max(bpp * pixels * rate, 500000.0);
}

int64_t ShrinkInfo::estimate(const VideoShrinkSettings& video, const PhotoShrinkSettings& photo,
                             const AudioShrinkSettings& audio) const
{
    double ratio = 1;
    switch (kind) {
    case Kind::Video:
        ratio = videoShrinkRatio(*this, video);
        break;
    case Kind::Photo:
        ratio = photoShrinkRatio(*this, photo);
        break;
    case Kind::Audio:
        ratio = audioShrinkRatio(*this, audio);
        break;
    }
    // Without the cap a larger result would give a negative saving. For 10,000,000 bytes, a ratio
    // of 0.32 saves about 6,800,000, while 0.95 falls under the tenth and gives 0.
    ratio = std::min(ratio, 1.0);
    const double saving = (1 - ratio) * double(size);
    return saving > 0.1 * double(size) ? int64_t(saving) : 0;
}

std::optional<ShrinkInfo> ShrinkInfo::unseen(const QString& name, int64_t size)
{
    const auto kind = ShrinkFinder::kindOf(name);
    if (!kind)
        return std::nullopt;
    ShrinkInfo info;
    info.kind = *kind;
    // The measurements stay 0, so estimate() gives 0 for a video, while a photo to be saved as
    // HEIC still gets a figure.
    info.source = QStringLiteral("cloud");
    info.size = size;
    info.onlineOnly = true;
    return info;
}

QString ShrinkInfo::sourceLabel() const
{
    // Tested before the table, because the source "cloud" is not in it and would end at the audio
    // label.
    if (onlineOnly)
        return QStringLiteral("Only in the cloud");
    static const std::pair<const char*, const char*> labels[] = {
        {"h264", "H.264 video"}, {"hevc", "HEVC video"},  {"prores", "ProRes video"}, {"other", "Video"},
        {"jpg", "JPEG photo"},   {"png", "PNG image"},    {"tiff", "TIFF image"},     {"bmp", "BMP image"},
    };
    for (const auto& [key, text] : labels) {
        if (source == QLatin1String(key))
            return QString::fromUtf8(text);
    }
    return QStringLiteral("Uncompressed audio");
}

size_t qHash(const ShrinkInfo& i, size_t seed)
{
    return qHashMulti(seed, ShrinkInfo::rawValue(i.kind), i.source, i.size, i.width, i.height, i.bitrate, i.fps, i.hdr,
                      i.sampleRate, i.bits, i.onlineOnly);
}

bool ShrunkPairs::comparable(const HistoryEntry& e, const std::function<bool(const QString&)>& exists)
{
    const auto present = [&](const QString& path) {
        return exists ? exists(path) : platform::existsNoFollow(path);
    };
    if (e.kind != HistoryEntry::Kind::Shrunk || e.restored || !e.trashPath || !present(*e.trashPath))
        return false;
    if (!e.replacement || !present(*e.replacement))
        return false;
    // The original's path decides, since a JPEG saved as HEIC has a replacement whose extension is
    // not in photoExts().
    const QString ext = ShrinkFinder::extensionOf(e.path.mid(e.path.lastIndexOf(QLatin1Char('/')) + 1));
    return ShrinkFinder::videoExts().contains(ext) || ShrinkFinder::photoExts().contains(ext);
}

}  // namespace korvane
