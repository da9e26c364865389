#pragma once
// The person's video, photo and audio shrink settings, the presets offered
// for them, the bundle a shrink run takes, and the rule that scales a
// video's picture. Plain values; the application state stores each record
// as JSON under its own user-defaults key through the shrink area's state part.
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane {

struct VideoShrinkSettings {
    double quality = 0.75;
    int64_t maxShortSide = 0;  // 0 or less keeps the video's size
    bool operator==(const VideoShrinkSettings&) const = default;

    struct Size {
        int64_t w = 0;
        int64_t h = 0;
        bool operator==(const Size&) const = default;
    };
    // The picture size a video of this size is written at: the short side
    // brought down to maxShortSide (both sides even) or left as it is.
    Size outputSize(int64_t width, int64_t height) const;

    QJsonObject toJson() const;
    // Both keys are required; a missing key or a wrong type fails.
    static std::optional<VideoShrinkSettings> fromJson(const QJsonObject& o);
};

struct PhotoShrinkSettings {
    double quality = 0.9;
    int64_t maxLongSide = 0;  // 0 or less keeps the photo's size
    bool keepDetails = true;
    bool asHEIC = false;
    bool operator==(const PhotoShrinkSettings&) const = default;
    QJsonObject toJson() const;
    // A missing key takes its default; a present key of the wrong type fails.
    static std::optional<PhotoShrinkSettings> fromJson(const QJsonObject& o);
};

struct AudioShrinkSettings {
    enum class Format { Lossless, Aac256, Aac128 };  // "lossless", "aac256", "aac128"
    Format format = Format::Lossless;
    bool asM4A = false;
    int64_t maxBits = 24;
    double maxRate = 48000;
    bool operator==(const AudioShrinkSettings&) const = default;
    QJsonObject toJson() const;
    // A missing key takes its default; an unknown "format" or a present key
    // of the wrong type fails the whole record.
    static std::optional<AudioShrinkSettings> fromJson(const QJsonObject& o);

    static QString rawValue(Format f);
    static std::optional<Format> formatFromRaw(const QString& raw);
};

// Fixed values of a kind's settings offered by the settings card; `custom`
// names settings equal to none of the three.
enum class ShrinkPreset { Same, Smaller, Smallest, Custom };
QString rawValue(ShrinkPreset p);  // "same", "smaller", "smallest", "custom"
// The case whose raw value equals the text exactly (case matters).
std::optional<ShrinkPreset> shrinkPresetFromRaw(const QString& raw);

// The three records taken together for one shrink or preview; a copy, so
// later edits do not reach a run that has started. Never stored itself.
struct ShrinkSettings {
    VideoShrinkSettings video;
    PhotoShrinkSettings photo;
    AudioShrinkSettings audio;
    bool operator==(const ShrinkSettings&) const = default;
};

}  // namespace korvane
