#pragma once
// The state's small persisted settings in the user defaults: each value is
// stored as compact JSON text under its key. A value that is absent, not
// text, or does not decode reads as nothing (the caller's default); it stays
// in place until the next save overwrites it.
#include "model/shrink/ShrinkSettings.h"
#include "model/state/StateTypes.h"

#include <QJsonValue>
#include <QSettings>
#include <memory>
#include <QString>
#include <optional>

namespace korvane::StateSettings {

// The user defaults, for reading: an INI file at AppPaths::userDefaultsFile().
// Objects made for one file share Qt's in-process cache.
std::unique_ptr<const QSettings> userDefaults();
// Stores or removes one value; every change goes through the private
// settings writer (platform/SettingsWriter.h), never through a link.
void setValue(const QString& key, const QVariant& value);
void remove(const QString& key);

// The JSON value stored under `key`, if the stored text is exactly one JSON value.
std::optional<QJsonValue> loadJson(const QString& key);
// Stores compact JSON text; a value that cannot be encoded (undefined, NaN,
// infinity) removes the key instead.
void saveJson(const QString& key, const QJsonValue& value);

template <typename T>
std::optional<T> decode(const QJsonValue& v);
template <typename T>
QJsonValue encode(const T& value);

template <> std::optional<ChartStyle> decode<ChartStyle>(const QJsonValue&);
template <> QJsonValue encode<ChartStyle>(const ChartStyle&);
template <> std::optional<bool> decode<bool>(const QJsonValue&);
template <> QJsonValue encode<bool>(const bool&);
template <> std::optional<VideoShrinkSettings> decode<VideoShrinkSettings>(const QJsonValue&);
template <> QJsonValue encode<VideoShrinkSettings>(const VideoShrinkSettings&);
template <> std::optional<PhotoShrinkSettings> decode<PhotoShrinkSettings>(const QJsonValue&);
template <> QJsonValue encode<PhotoShrinkSettings>(const PhotoShrinkSettings&);
template <> std::optional<AudioShrinkSettings> decode<AudioShrinkSettings>(const QJsonValue&);
template <> QJsonValue encode<AudioShrinkSettings>(const AudioShrinkSettings&);

template <typename T>
std::optional<T> loadSetting(const QString& key)
{
    const auto v = loadJson(key);
    return v ? decode<T>(*v) : std::nullopt;
}

template <typename T>
void saveSetting(const T& value, const QString& key)
{
    saveJson(key, encode<T>(value));
}

// Plain (non-JSON) values.
double loadDouble(const QString& key, double fallback = 0, bool* present = nullptr);
void saveDouble(const QString& key, double value);
QStringList loadStringList(const QString& key);
void saveStringList(const QString& key, const QStringList& list);

}  // namespace korvane::StateSettings
