#include "model/state/StateSettings.h"

#include "platform/AppPaths.h"
#include "platform/SettingsWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace korvane::StateSettings {

std::unique_ptr<const QSettings> userDefaults()
{
    return std::make_unique<const QSettings>(AppPaths::userDefaultsFile(), QSettings::IniFormat);
}

void setValue(const QString& key, const QVariant& value)
{
    platform::changeUserDefaults([&](auto& settings) { settings.setValue(key, value); });
}

void remove(const QString& key)
{
    platform::changeUserDefaults([&](auto& settings) { settings.remove(key); });
}

// Each call makes its own settings object, so every write reaches the file
// before the call returns; objects for one file share Qt's in-process cache.

std::optional<QJsonValue> loadJson(const QString& key)
{
    const QVariant stored = userDefaults()->value(key);
    if (!stored.isValid() || stored.typeId() != QMetaType::QString)
        return std::nullopt;
    // A bare JSON scalar ("treemap", true) is read by wrapping it in an
    // array; anything but exactly one value fails there.
    QJsonParseError err;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + stored.toString().toUtf8() + QByteArray("]"), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

namespace {
// JSON has no NaN or infinity: a record holding one cannot be encoded.
bool encodable(const QJsonValue& v)
{
    if (v.isDouble())
        return std::isfinite(v.toDouble());
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            if (!encodable(e))
                return false;
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!encodable(it.value()))
                return false;
    }
    return !v.isUndefined();
}
}  // namespace

void saveJson(const QString& key, const QJsonValue& value)
{
    // A value that cannot be encoded removes the key, so the next start
    // uses the default.
    if (!encodable(value)) {
        remove(key);
        return;
    }
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2);  // drop the wrapping brackets
    setValue(key, QString::fromUtf8(text));
}

template <>
std::optional<ChartStyle> decode<ChartStyle>(const QJsonValue& v)
{
    return v.isString() ? chartStyleFromRaw(v.toString()) : std::nullopt;
}
template <>
QJsonValue encode<ChartStyle>(const ChartStyle& s)
{
    return rawValue(s);
}

template <>
std::optional<bool> decode<bool>(const QJsonValue& v)
{
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}
template <>
QJsonValue encode<bool>(const bool& b)
{
    return b;
}

#define KORVANE_RECORD_CODEC(Type)                                             \
    template <>                                                                \
    std::optional<Type> decode<Type>(const QJsonValue& v)                      \
    {                                                                          \
        return v.isObject() ? Type::fromJson(v.toObject()) : std::nullopt;     \
    }                                                                          \
    template <>                                                                \
    QJsonValue encode<Type>(const Type& r)                                     \
    {                                                                          \
        return r.toJson();                                                     \
    }
KORVANE_RECORD_CODEC(VideoShrinkSettings)
KORVANE_RECORD_CODEC(PhotoShrinkSettings)
KORVANE_RECORD_CODEC(AudioShrinkSettings)
#undef KORVANE_RECORD_CODEC

double loadDouble(const QString& key, double fallback, bool* present)
{
    const QVariant v = userDefaults()->value(key);
    bool ok = false;
    const double d = v.isValid() ? v.toDouble(&ok) : 0;
    if (present)
        *present = ok;
    return ok ? d : fallback;
}

void saveDouble(const QString& key, double value)
{
    setValue(key, value);
}

QStringList loadStringList(const QString& key)
{
    const QVariant v = userDefaults()->value(key);
    if (v.typeId() == QMetaType::QString)
        return {v.toString()};
    return v.toStringList();
}

void saveStringList(const QString& key, const QStringList& list)
{
    setValue(key, list);
}

}  // namespace korvane::StateSettings
