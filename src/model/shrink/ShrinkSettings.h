#pragma once
// The person's video, photo and audio shrink settings. Stored as JSON
// objects whose keys are exactly the field names, every key required.
#include <QJsonObject>
#include <optional>

namespace korvane {

struct VideoShrinkSettings {
    double quality = 0.75;
    int maxShortSide = 0;  // 0 or less keeps the video's size
    bool operator==(const VideoShrinkSettings&) const = default;
    QJsonObject toJson() const;
    static std::optional<VideoShrinkSettings> fromJson(const QJsonObject& o);
};

struct PhotoShrinkSettings {
    double quality = 0.9;
    int maxLongSide = 0;
    bool keepDetails = true;
    bool asHEIC = false;
    bool operator==(const PhotoShrinkSettings&) const = default;
    QJsonObject toJson() const;
    static std::optional<PhotoShrinkSettings> fromJson(const QJsonObject& o);
};

struct AudioShrinkSettings {
    enum class Format { Lossless, Aac256, Aac128 };  // "lossless", "aac256", "aac128"
    Format format = Format::Lossless;
    bool asM4A = false;
    int maxBits = 24;
    double maxRate = 48000;
    bool operator==(const AudioShrinkSettings&) const = default;
    QJsonObject toJson() const;
    static std::optional<AudioShrinkSettings> fromJson(const QJsonObject& o);
};

}  // namespace korvane
