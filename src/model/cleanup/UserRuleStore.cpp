#include "model/cleanup/UserRuleStore.h"

#include "ai/AppSettings.h"
#include "platform/AppPaths.h"
#include "platform/SettingsWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

namespace korvane::UserRuleStore {

namespace {
const char* const kKey = "userRules";

QString defaultsFile()
{
    return AppPaths::userDefaultsFile();
}
}  // namespace

std::vector<UserRule> load()
{
    // The rules are the first setting read at start-up: the former product's
    // saved settings are copied over once before anything is read.
    AppSettings::migrateFromOldName();
    const QSettings settings(defaultsFile(), QSettings::IniFormat);
    const QVariant stored = settings.value(QLatin1String(kKey));
    if (!stored.isValid())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (!doc.isArray())
        return {};
    std::vector<UserRule> rules;
    for (const QJsonValue& v : doc.array()) {
        auto rule = v.isObject() ? UserRule::fromJson(v.toObject()) : std::nullopt;
        if (!rule)
            return {};  // one rule that does not decode makes the whole list unreadable
        rules.push_back(*rule);
    }
    return rules;
}

void save(const std::vector<UserRule>& rules)
{
    QJsonArray array;
    for (const UserRule& r : rules)
        array.append(r.toJson());
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    platform::changeSettingsFile(defaultsFile(), [&](auto& settings) { settings.setValue(QLatin1String(kKey), text); });
}

}  // namespace korvane::UserRuleStore
