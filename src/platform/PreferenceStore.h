#pragma once
// Other applications' settings, where Korvane may change one for the person:
// GSettings, reached through the `gsettings` tool with argument lists (never
// a shell). Schema ids play the part of preference domains. Flatpak apps
// keep their settings inside their sandbox and are out of reach. Blocking:
// each call runs the tool once.
#include <QString>
#include <memory>
#include <optional>

namespace korvane::platform {

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    // The key's value type as GVariant type text ("b", "i", "d", …); nothing
    // when the schema or key is not installed.
    virtual std::optional<QString> range(const QString& schema, const QString& key) = 0;
    // The value as GVariant text ("true", "42", "uint32 7"); nothing on failure.
    virtual std::optional<QString> get(const QString& schema, const QString& key) = 0;
    // Sets the value from GVariant text; false on failure.
    virtual bool set(const QString& schema, const QString& key, const QString& value) = 0;
};

// The store over `gsettings` found on PATH.
std::shared_ptr<PreferenceStore> gsettingsStore();

}  // namespace korvane::platform
