#pragma once
// The automation mode's dump files: what the application knows right now,
// read on the main thread in one go and printed the way AutomationForms
// prints values. Each function returns the file's text; nothing means the
// dump writes no file (a dump that needs a scan, taken without one).
#include <QString>
#include <optional>

namespace korvane {
class AppState;
}

namespace korvane::automation {

QString cloudTabDump(const AppState& state);   // korvane-cloud-tab.txt
QString shrinkDump(const AppState& state);     // korvane-shrink.txt
QString bigDump(const AppState& state);        // korvane-big.txt
// korvane-apps.txt; `now` in seconds since 1970 decides which apps count as unused.
QString appsDump(const AppState& state, double now);
// korvane-rules.txt and korvane-links.txt; nothing without a scan.
struct RulesDump {
    QString rules;
    QString links;
};
std::optional<RulesDump> rulesDump(const AppState& state);
QString addonsDump(AppState& state);                        // korvane-addons.txt
std::optional<QString> insightsPromptDump(const AppState& state);  // korvane-insights.txt
QString cloudProviderDump(const QString& path);             // korvane-cloud.txt

}  // namespace korvane::automation
