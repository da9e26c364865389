/*
 * Turns the shrink settings into JSON and back, and works out the picture size for a scaled video.
 * Reading goes through small field helpers that tell an absent key from one of the wrong type, and
 * each fromJson then decides whether absence means failure or a default. A record is read whole or
 * not at all, so one bad field does not leave a half-filled result.
 */
#include "model/shrink/ShrinkSettings.h"

#include <QJsonValue>
#include <array>
#include <cmath>
#include <limits>

namespace korvane {

namespace {
// Both tables are indexed by enum value, so their order must match the enums in the header. The
// texts are also the stored form: changing one makes records or choices saved under the old text
// unreadable.
constexpr std::array<const char*, 3> kShrinkFormatNames = {"lossless", "aac256", "aac128"};
constexpr std::array<const char*, 4> kShrinkPresetNames = {"same", "smaller", "smallest", "custom"};

// A decoded field: absent, present with the right type, or present with a
// wrong one (which fails the record whatever its kind's rule for absence).
template <typename T>
struct Field {
    // The two members give three states: not present, present with a value, and present without
    // one, which is what bad() reports.
    bool present = false;
    std::optional<T> value;
    bool bad() const { return present && !value; }
    T orDefault(T fallback) const { return value.value_or(fallback); }
};

Field<double> numberField(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    // A JSON null is not undefined, so it counts as present with a wrong type rather than as
    // absent.
    return {true, v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt};
}

// A whole number within 64 bits; 24.5 or "24" are wrong types.
Field<int64_t> integerField(const QJsonObject& o, const char* key)
{
    const auto d = numberField(o, key);
    if (!d.present)
        return {};
    // 2^63 as a double is just past the largest int64.
    if (!d.value || std::trunc(*d.value) != *d.value || *d.value < -9223372036854775808.0
        || *d.value >= 9223372036854775808.0)
        return {true, std::nullopt};
    return {true, int64_t(*d.value)};
}

Field<bool> boolField(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    return {true, v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt};
}
}  // namespace

VideoShrinkSettings::Size VideoShrinkSettings::outputSize(int64_t width, int64_t height) const
{
    const int64_t shortSide = std::min(width, height);
    // The limit only shrinks: one at or above the short side changes nothing. Passing this test
    // also means that the short side is above 0, so the division is sound.
    if (maxShortSide > 0 && maxShortSide < shortSide) {
        // One scale serves both sides, and rounding half the length before doubling makes them
        // even. For 1922 x 1080 with a limit of 540 the scale is 0.5; the width gives 480.5,
        // rounded to 481, so 962 x 540.
        const double scale = double(maxShortSide) / double(shortSide);
        // std::round takes halves away from zero, as the sides must.
        return {2 * int64_t(std::round(double(width) * scale * 0.5)),
                2 * int64_t(std::round(double(height) * scale * 0.5))};
    }
    return {width, height};
}

QJsonObject VideoShrinkSettings::toJson() const
{
    // The qint64 cast picks one QJsonValue constructor; where int64_t is a plain long, passing it
    // directly would be ambiguous.
    return {{QStringLiteral("quality"), quality}, {QStringLiteral("maxShortSide"), qint64(maxShortSide)}};
}

std::optional<VideoShrinkSettings> VideoShrinkSettings::fromJson(const QJsonObject& o)
{
    const auto q = numberField(o, "quality");
    const auto s = integerField(o, "maxShortSide");
    // Tests the values rather than bad(), so an absent key fails just as a wrong type does.
    if (!q.value || !s.value)
        return std::nullopt;
    return VideoShrinkSettings{*q.value, *s.value};
}

QJsonObject PhotoShrinkSettings::toJson() const
{
    return {{QStringLiteral("quality"), quality},
            {QStringLiteral("maxLongSide"), qint64(maxLongSide)},
            {QStringLiteral("keepDetails"), keepDetails},
            {QStringLiteral("asHEIC"), asHEIC}};
}

std::optional<PhotoShrinkSettings> PhotoShrinkSettings::fromJson(const QJsonObject& o)
{
    // A default-built record supplies the fallbacks, so the defaults are kept in the header alone.
    const PhotoShrinkSettings d;
    const auto q = numberField(o, "quality");
    const auto s = integerField(o, "maxLongSide");
    const auto k = boolField(o, "keepDetails");
    const auto h = boolField(o, "asHEIC");
    if (q.bad() || s.bad() || k.bad() || h.bad())
        return std::nullopt;
    // Filled by position in the header's field order. Swapping the two bool fields there would
    // still compile but exchange their values here.
    return PhotoShrinkSettings{q.orDefault(d.quality), s.orDefault(d.maxLongSide), k.orDefault(d.keepDetails),
                               h.orDefault(d.asHEIC)};
}

QString AudioShrinkSettings::rawValue(Format f)
{
    // Indexes the table without a range check, so f must be one of the declared formats.
    return QLatin1String(kShrinkFormatNames[size_t(f)]);
}

std::optional<AudioShrinkSettings::Format> AudioShrinkSettings::formatFromRaw(const QString& raw)
{
    for (size_t i = 0; i < kShrinkFormatNames.size(); ++i) {
        if (raw == QLatin1String(kShrinkFormatNames[i]))
            return Format(i);
    }
    return std::nullopt;
}

QJsonObject AudioShrinkSettings::toJson() const
{
    return {{QStringLiteral("format"), rawValue(format)},
            {QStringLiteral("asM4A"), asM4A},
            {QStringLiteral("maxBits"), qint64(maxBits)},
            {QStringLiteral("maxRate"), maxRate}};
}

std::optional<AudioShrinkSettings> AudioShrinkSettings::fromJson(const QJsonObject& o)
{
    const AudioShrinkSettings d;
    Format format = d.format;
    const QJsonValue f = o.value(QStringLiteral("format"));
    if (!f.isUndefined()) {
        // A value that is not a string takes the same path as an unknown name, and both fail the
        // record.
        const auto known = f.isString() ? formatFromRaw(f.toString()) : std::nullopt;
        if (!known)
            return std::nullopt;
        format = *known;
    }
    const auto m4a = boolField(o, "asM4A");
    const auto bits = integerField(o, "maxBits");
    const auto rate = numberField(o, "maxRate");
    if (m4a.bad() || bits.bad() || rate.bad())
        return std::nullopt;
    return AudioShrinkSettings{format, m4a.orDefault(d.asM4A), bits.orDefault(d.maxBits), rate.orDefault(d.maxRate)};
}

QString rawValue(ShrinkPreset p)
{
    return QLatin1String(kShrinkPresetNames[size_t(p)]);
}

std::optional<ShrinkPreset> shrinkPresetFromRaw(const QString& raw)
{
    for (size_t i = 0; i < kShrinkPresetNames.size(); ++i) {
        if (raw == QLatin1String(kShrinkPresetNames[i]))
            return ShrinkPreset(i);
    }
    return std::nullopt;
}

}  // namespace korvane
