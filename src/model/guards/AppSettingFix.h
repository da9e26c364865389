#pragma once
// Changing one setting of another application for the person, when the AI
// found the setting behind clutter that keeps coming back, and undoing it.
// Settings are GSettings keys (platform/PreferenceStore.h); the "domain" is
// the schema id. Only plain switches and numbers are touched, and never the
// desktop's, the system's, security tools' or Korvane's own. Every change
// made is kept in the user default "settingChanges" (JSON text) so it can be
// undone; read fresh on every call. Blocking (runs the settings tool):
// off the main thread where that matters.
#include "model/guards/SettingChange.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace korvane::platform {
class PreferenceStore;
}

namespace korvane::AppSettingFix {

// The store used (the real one unless a test set another).
void setStoreForTesting(std::shared_ptr<platform::PreferenceStore> store);

QList<SettingChange> applied();
void setApplied(const QList<SettingChange>& changes);

bool allowed(const QString& domain);
struct Value {
    double value = 0;
    bool isBool = false;
};
std::optional<Value> current(const QString& domain, const QString& key);
// A change from the current value to the wanted one (text from the AI), when
// the text makes sense for the setting's kind and differs from now.
std::optional<SettingChange> proposal(const QString& domain, const QString& key, const QString& value);
// Writes the new value and records the change (keeping the first old value
// of an earlier change of the same setting); the failure's sentence.
std::optional<QString> apply(const SettingChange& change);
// Writes the old value back and drops the record; the failure's sentence
// (the record stays then).
std::optional<QString> undo(const SettingChange& change);
// The application's name for a domain: the Name of its desktop entry (the
// schema id or its longest dotted prefix), else the domain itself.
QString appName(const QString& domain);

}  // namespace korvane::AppSettingFix
