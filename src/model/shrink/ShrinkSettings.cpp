#include "model/shrink/ShrinkSettings.h"

#include <QJsonValue>
#include <array>
#include <cmath>
#include <limits>

namespace korvane {

namespace {
constexpr std::array<const char*, 3> kFormats = {"lossless", "aac256", "aac128"};

std::optional<double> number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

// A whole number that fits an int; 24.5 or "24" do not decode.
std::optional<int> whole(const QJsonObject& o, const char* key)
{
    const auto d = number(o, key);
    if (!d || std::trunc(*d) != *d || *d < std::numeric_limits<int>::min() || *d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*d);
}

std::optional<bool> flag(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}
}  // namespace

QJsonObject VideoShrinkSettings::toJson() const
{
    return {{QStringLiteral("quality"), quality}, {QStringLiteral("maxShortSide"), maxShortSide}};
}

std::optional<VideoShrinkSettings> VideoShrinkSettings::fromJson(const QJsonObject& o)
{
    const auto q = number(o, "quality");
    const auto s = whole(o, "maxShortSide");
    if (!q || !s)
        return std::nullopt;
    return VideoShrinkSettings{*q, *s};
}

QJsonObject PhotoShrinkSettings::toJson() const
{
    return {{QStringLiteral("quality"), quality},
            {QStringLiteral("maxLongSide"), maxLongSide},
            {QStringLiteral("keepDetails"), keepDetails},
            {QStringLiteral("asHEIC"), asHEIC}};
}

std::optional<PhotoShrinkSettings> PhotoShrinkSettings::fromJson(const QJsonObject& o)
{
    const auto q = number(o, "quality");
    const auto s = whole(o, "maxLongSide");
    const auto k = flag(o, "keepDetails");
    const auto h = flag(o, "asHEIC");
    if (!q || !s || !k || !h)
        return std::nullopt;
    return PhotoShrinkSettings{*q, *s, *k, *h};
}

QJsonObject AudioShrinkSettings::toJson() const
{
    return {{QStringLiteral("format"), QLatin1String(kFormats[size_t(format)])},
            {QStringLiteral("asM4A"), asM4A},
            {QStringLiteral("maxBits"), maxBits},
            {QStringLiteral("maxRate"), maxRate}};
}

std::optional<AudioShrinkSettings> AudioShrinkSettings::fromJson(const QJsonObject& o)
{
    const QJsonValue f = o.value(QStringLiteral("format"));
    std::optional<Format> format;
    for (size_t i = 0; i < kFormats.size(); ++i) {
        if (f.isString() && f.toString() == QLatin1String(kFormats[i]))
            format = Format(i);
    }
    const auto m4a = flag(o, "asM4A");
    const auto bits = whole(o, "maxBits");
    const auto rate = number(o, "maxRate");
    if (!format || !m4a || !bits || !rate)
        return std::nullopt;
    return AudioShrinkSettings{*format, *m4a, *bits, *rate};
}

}  // namespace korvane
