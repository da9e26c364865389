/*
 * Turns apps, leftovers, ticks and the time into the lists, counts, texts and yes-or-no answers
 * that the panel and the uninstall sheet show. The functions keep no changing state, and the time
 * is passed in, so equal input gives equal output. The sheet's functions share one set, skip,
 * which holds the paths that are not ticked: initialSkip fills it, chosen filters by it, and total
 * and the button rules build on chosen.
 */
#include "views/apps/AppsPanelRules.h"

#include "model/scan/Fmt.h"

#include <QStringList>
#include <algorithm>

namespace korvane::AppsPanelRules {

// The picker shows the filters in this order and maps its index through it both ways.
QList<Filter> allFilters()
{
    return {Filter::Unused, Filter::All, Filter::Leftovers};
}

// The text is the picker's title and also the key filterFromRaw looks for, so a new wording no
// longer matches a string made with the old one.
QString rawValue(Filter f)
{
    switch (f) {
    case Filter::Unused: return QStringLiteral("Not used in 6 months");
    case Filter::All: return QStringLiteral("All apps");
    case Filter::Leftovers: return QStringLiteral("Left by removed apps");
    }
    return {};
}

std::optional<Filter> filterFromRaw(const QString& raw)
{
    for (Filter f : allFilters()) {
        if (rawValue(f) == raw)
            return f;
    }
    return std::nullopt;
}

bool unused(const InstalledApp& app, double now)
{
    const std::optional<double> last = app.lastUsed();
    // An app with an unknown last use shows only under All. The limit is 180 days and exclusive:
    // after exactly 15552000 seconds the app is not yet unused, one second later it is.
    return last && now - *last > kUnusedSeconds;
}

QList<InstalledApp> listed(Filter f, const QList<InstalledApp>& apps, double now)
{
    if (f == Filter::All)
        return apps;
    QList<InstalledApp> out;
    if (f == Filter::Unused) {
        for (const InstalledApp& a : apps) {
            if (unused(a, now))
                out.append(a);
        }
    }
    return out;
}

int count(Filter f, const QList<InstalledApp>& apps, const QList<AppLeftover>& leftovers, double now)
{
    switch (f) {
    case Filter::All: return int(apps.size());
    case Filter::Leftovers: return int(leftovers.size());
    // Counted through listed, so the number in the picker agrees with the rows for the same time.
    case Filter::Unused: return int(listed(f, apps, now).size());
    }
    return 0;
}

QString pickerTitle(Filter f, int n)
{
    return rawValue(f) + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
}

QString emptyMessage(Filter f)
{
    switch (f) {
    case Filter::Leftovers: return QStringLiteral("No files left behind by removed apps.");
    case Filter::All: return QStringLiteral("No apps found.");
    case Filter::Unused: return QStringLiteral("Every app was used in the last 6 months.");
    }
    return {};
}

// A missing root or coverage wins over a running search. The state before the search has begun,
// with loading and didRun both false, also counts as Loading.
PanelState panelState(bool hasRoot, bool covers, bool loading, bool didRun)
{
    if (!hasRoot || !covers)
        return PanelState::ScanFirst;
    if (loading || !didRun)
        return PanelState::Loading;
    return PanelState::Lists;
}

QString scanFirstText()
{
    return QStringLiteral("Scan your computer's disk to see your apps.");
}

QString opened(std::optional<double> lastUsed, double now)
{
    if (!lastUsed)
        return QStringLiteral("Not sure when it was last used");
    // Cut down to whole days, so less than 24 hours, or a time ahead of now, reads as today. 59
    // days stay days, 60 become 60 / 30 = 2 months, 729 become 24 months and 730 become 2 years.
    const long long days = static_cast<long long>((now - *lastUsed) / 86400.0);
    if (days < 1)
        return QStringLiteral("Used today");
    if (days < 60)
        return QStringLiteral("Used %1 days ago").arg(days);
    if (days < 730)
        return QStringLiteral("Used %1 months ago").arg(days / 30);
    return QStringLiteral("Used %1 years ago").arg(days / 365);
}

// The same test as in unused; the two have to change together, or this answer would disagree with
// the filter.
bool openedIsOld(std::optional<double> lastUsed, double now)
{
    return lastUsed && now - *lastUsed > kUnusedSeconds;
}

QString keepsLine(const InstalledApp& app)
{
    if (app.files.isEmpty())
        return {};
    return Fmt::bytes(app.filesSize()) + QStringLiteral(" of its files in your home folder");
}

// The number counts files, while a kind is named once: three files of the kinds cache, data and
// cache give "3 files: cache, data".
QString leftoverFilesLine(const AppLeftover& leftover)
{
    QStringList kinds;
    for (const AppFile& f : leftover.files) {
        if (!kinds.contains(f.kind))
            kinds.append(f.kind);
    }
    std::sort(kinds.begin(), kinds.end());
    const qsizetype n = leftover.files.size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" file: ") : QStringLiteral(" files: ")) +
           kinds.join(QStringLiteral(", "));
}

QString leftoverIDLine(const AppLeftover& leftover)
{
    return leftover.bundleID + QStringLiteral(" · not on this computer anymore");
}

QList<AppLeftover> selection(const QList<AppLeftover>& all, const QSet<QString>& ticked)
{
    QList<AppLeftover> out;
    for (const AppLeftover& l : all) {
        if (ticked.contains(l.bundleID))
            out.append(l);
    }
    return out;
}

QString footerLabel(const QList<AppLeftover>& selected)
{
    if (selected.isEmpty())
        return QStringLiteral("Tick what you want to remove");
    int64_t bytes = 0;
    for (const AppLeftover& l : selected)
        bytes += l.size();
    return QStringLiteral("Move %1 to the Trash · ").arg(selected.size()) + Fmt::bytes(bytes);
}

bool footerEnabled(const QList<AppLeftover>& selected, bool cleaning)
{
    return !selected.isEmpty() && !cleaning;
}

// Looks for each word anywhere in the lowercased name and id, so "KeePassXC" matches keepass.
// Words added here must be lowercase. The space between name and id keeps a match from spanning
// the two.
bool holdsSecrets(const QString& name, const QString& bundleID)
{
    static const char* const words[] = {"wallet", "exodus",   "ledger",   "electrum", "metamask", "trezor",
                                        "bitwarden", "1password", "keepass", "enpass",  "dashlane", "lastpass",
                                        "authy",  "keychain", "monero",   "bitcoin",  "sparrow",  "wasabi"};
    const QString text = (name + QLatin1Char(' ') + bundleID).toLower();
    for (const char* w : words) {
        if (text.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

QSet<QString> initialSkip(const InstalledApp& app)
{
    // Every folder, whatever its label: a wallet's keys can sit in a folder
    // named for settings (an Electron app keeps all it has in ~/.config/<App>),
    // and the sheet promises its data stays unless the person ticks it.
    QSet<QString> skip;
    if (!holdsSecrets(app.name, app.bundleID))
        return skip;
    for (const AppFile& f : app.files)
        skip.insert(f.path);
    return skip;
}

// Keeps the order of app.files; an empty skip means every file.
QList<AppFile> chosen(const InstalledApp& app, const QSet<QString>& skip)
{
    QList<AppFile> out;
    for (const AppFile& f : app.files) {
        if (!skip.contains(f.path))
            out.append(f);
    }
    return out;
}

// A package's own size stays out because only its files are moved. For an AppImage of 100 MB with
// files of 30 and 20 MB, skipping the last gives 130 MB. A file without a node adds 0.
int64_t total(const InstalledApp& app, const QSet<QString>& skip)
{
    int64_t bytes = app.kind == AppKind::Package ? 0 : app.ownSize();
    for (const AppFile& f : chosen(app, skip))
        bytes += f.node ? f.node->size : 0;
    return bytes;
}

QString sheetTitle(const InstalledApp& app)
{
    return QStringLiteral("Remove ") + app.name + QLatin1Char('?');
}

QString sheetSubtitle(const InstalledApp& app)
{
    switch (app.kind) {
    case AppKind::UserFlatpak:
    case AppKind::SystemFlatpak:
        return QStringLiteral("Flatpak removes the app (you can install it again); the files it keeps go to the "
                              "Trash. You can put them back until you empty it.");
    case AppKind::Package:
        return QStringLiteral("The files it keeps on your computer go to the Trash. You can put them back until you "
                              "empty it.");
    case AppKind::AppImage:
        break;
    }
    return QStringLiteral("The app and the files it keeps on your computer go to the Trash. You can put them back "
                          "until you empty it.");
}

QString buttonLabel(const InstalledApp& app, const QSet<QString>& skip)
{
    // A Flatpak app doesn't go to the Trash itself, so its label says only Remove.
    const QString prefix = app.isFlatpak() ? QStringLiteral("Remove · ") : QStringLiteral("Move to Trash · ");
    return prefix + Fmt::bytes(total(app, skip));
}

bool buttonEnabled(const InstalledApp& app, const QSet<QString>& skip, bool running, bool cleaning)
{
    if (running || cleaning)
        return false;
    // With no file ticked there is nothing to move for a package; any other kind still has the app
    // itself.
    return app.kind != AppKind::Package || !chosen(app, skip).isEmpty();
}

QString packageText(const InstalledApp& app)
{
    return QStringLiteral("“") + app.name + QStringLiteral("” came with the system's package manager. Remove it there:");
}

// Only builds the text; nothing here runs it.
QString packageCommand(const InstalledApp& app)
{
    return QStringLiteral("sudo apt remove ") + app.packageName;
}

QString dataNote(const InstalledApp& app)
{
    // The key warning comes first and hides the data note. An app that passes holdsSecrets
    // therefore has a note that isn't empty, and the sheet relies on this when it shows the note
    // without checking.
    if (holdsSecrets(app.name, app.bundleID))
        return app.name + QStringLiteral(" may keep wallets, keys or passwords in its data. Its data stays unless you "
                                         "tick it, so make sure you have a backup or recovery phrase first.");
    for (const AppFile& f : app.files) {
        // The match is case-sensitive, and one such file is enough.
        if (f.kind.contains(QLatin1String("data")))
            return QStringLiteral("App data can hold things you made in the app (chats, projects, downloads). Untick "
                                  "it to keep it.");
    }
    return {};
}

QString runningText(const InstalledApp& app)
{
    return app.name + QStringLiteral(" is open. Quit it first.");
}

}  // namespace korvane::AppsPanelRules
