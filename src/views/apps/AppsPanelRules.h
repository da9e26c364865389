#pragma once
// What the Apps panel, its rows and the uninstall sheet decide, without a
// window: the filter and its counts, which state the panel shows, the
// last-use line, the leftover lines, the footer, and the sheet's ticks,
// totals, texts and enablement. Times are seconds since 1970.
#include "model/apps/InstalledApp.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace korvane::AppsPanelRules {

// Six months: an app last used longer ago than this counts as unused.
inline constexpr double kUnusedSeconds = 15552000;
// The wait before a focused row is scrolled into view.
inline constexpr int kFocusScrollMs = 150;

enum class Filter { Unused, All, Leftovers };
QList<Filter> allFilters();
QString rawValue(Filter f);
std::optional<Filter> filterFromRaw(const QString& raw);

// Whether the app's last use is known and more than six months ago.
bool unused(const InstalledApp& app, double now);
QList<InstalledApp> listed(Filter f, const QList<InstalledApp>& apps, double now);
int count(Filter f, const QList<InstalledApp>& apps, const QList<AppLeftover>& leftovers, double now);
// "<title> (<count>)".
QString pickerTitle(Filter f, int count);
QString emptyMessage(Filter f);

enum class PanelState { ScanFirst, Loading, Lists };
PanelState panelState(bool hasRoot, bool covers, bool loading, bool didRun);
QString scanFirstText();

// The row's last-use text and whether it is drawn in orange.
QString opened(std::optional<double> lastUsed, double now);
bool openedIsOld(std::optional<double> lastUsed, double now);
// The app row's second line after the last-use text ("" without files).
QString keepsLine(const InstalledApp& app);

// "<n> file: <kinds>" / "<n> files: <kinds>", each kind once, sorted.
QString leftoverFilesLine(const AppLeftover& leftover);
QString leftoverIDLine(const AppLeftover& leftover);

// The leftovers of `all`, in order, whose ids are ticked.
QList<AppLeftover> selection(const QList<AppLeftover>& all, const QSet<QString>& ticked);
QString footerLabel(const QList<AppLeftover>& selected);
bool footerEnabled(const QList<AppLeftover>& selected, bool cleaning);

// ---- The uninstall sheet ----
bool holdsSecrets(const QString& name, const QString& bundleID);
// The paths unticked when the sheet opens: every file of an app that may
// keep wallets, keys or passwords (only the app itself stays ticked),
// nothing otherwise.
QSet<QString> initialSkip(const InstalledApp& app);
QList<AppFile> chosen(const InstalledApp& app, const QSet<QString>& skip);
// What the button moves: the app (not a package's) plus the chosen files.
int64_t total(const InstalledApp& app, const QSet<QString>& skip);
QString sheetTitle(const InstalledApp& app);
QString sheetSubtitle(const InstalledApp& app);
QString buttonLabel(const InstalledApp& app, const QSet<QString>& skip);
bool buttonEnabled(const InstalledApp& app, const QSet<QString>& skip, bool running, bool cleaning);
// The package row's text and command.
QString packageText(const InstalledApp& app);
QString packageCommand(const InstalledApp& app);
// The note under the list: the key warning, the data note, or "".
QString dataNote(const InstalledApp& app);
QString runningText(const InstalledApp& app);

}  // namespace korvane::AppsPanelRules
