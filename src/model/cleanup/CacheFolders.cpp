/*
 * Recognises cache folders from the text of their "~" paths, finds a readable name for the app
 * behind them and words a note on their age. isBelowRoot() accepts the fixed roots and leaves
 * other paths to flatpakCacheApp(). browserCacheApp() and isBrowser() share one table, so the name
 * the first returns is the one the second expects. friendlyName() and flatpakAppName() ask
 * installedAppName() first and cut a name out of the id only when that finds nothing.
 */
#include "model/cleanup/CacheFolders.h"

#include "platform/RunningApplications.h"

#include <QDateTime>
#include <QLocale>
#include <mutex>

namespace korvane::CacheFolders {

namespace {
std::mutex g_lookupLock;
std::function<std::optional<QString>(const QString&)> g_lookup;

std::optional<QString> installedAppName(const QString& id)
{
    // Copied under the lock but called after its release, so a slow lookup blocks nobody and one
    // that calls setAppLookup() cannot deadlock.
    std::function<std::optional<QString>(const QString&)> lookup;
    {
        std::lock_guard guard(g_lookupLock);
        lookup = g_lookup;
    }
    // A lookup that is set has the last word: when it finds nothing, the desktop entries are not
    // tried.
    if (lookup)
        return lookup(id);
    const auto entry = platform::findDesktopEntry(id);
    if (!entry || entry->name.isEmpty())
        return std::nullopt;
    return entry->name;
}
}  // namespace

const QSet<QString>& roots()
{
    static const QSet<QString> set = {QStringLiteral("~/Library/Caches"), QStringLiteral("~/.cache")};
    return set;
}

bool isBelowRoot(const QString& tildePath)
{
    for (const QString& root : roots()) {
        // The added slash keeps out the root itself and siblings such as "~/.cache2".
        if (tildePath.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return flatpakCacheApp(tildePath).has_value();
}

std::optional<QString> flatpakCacheApp(const QString& tildePath)
{
    static const QLatin1String prefix("~/.var/app/");
    if (!tildePath.startsWith(prefix))
        return std::nullopt;
    const QStringList parts = tildePath.mid(prefix.size()).split(QLatin1Char('/'));
    // "~/.var/app/org.example.Viewer/cache/tiles" gives "org.example.Viewer", and so does the
    // cache folder itself, while ".../data" gives nothing.
    if (parts.size() < 2 || parts[0].isEmpty() || parts[0].startsWith(QLatin1Char('.')) || parts[1] != QLatin1String("cache"))
        return std::nullopt;
    return parts[0];
}

namespace {
struct Browser {
    const char* folder;  // below ~/.cache
    const char* name;
    const char* ids;     // the desktop entry ids it runs as, lowercased, space-separated
};
const Browser kBrowsers[] = {
    {"google-chrome", "Chrome", "google-chrome com.google.chrome"},
    {"google-chrome-beta", "Chrome Beta", "google-chrome-beta"},
    {"chromium", "Chromium", "chromium chromium-browser org.chromium.chromium"},
    {"mozilla", "Firefox", "firefox firefox-esr org.mozilla.firefox"},
    {"BraveSoftware", "Brave", "brave-browser com.brave.browser"},
    {"microsoft-edge", "Edge", "microsoft-edge com.microsoft.edge"},
    {"vivaldi", "Vivaldi", "vivaldi-stable com.vivaldi.vivaldi"},
    {"opera", "Opera", "opera com.opera.opera"},
};
}  // namespace

std::optional<QString> browserCacheApp(const QString& tildePath)
{
    static const QLatin1String prefix("~/.cache/");
    if (!tildePath.startsWith(prefix))
        return std::nullopt;
    const QString folder = tildePath.mid(prefix.size());
    for (const Browser& b : kBrowsers) {
        // The whole rest of the path has to match, so "~/.cache/mozilla" is Firefox but a folder
        // inside it is not.
        if (folder == QLatin1String(b.folder))
            return QString::fromLatin1(b.name);
    }
    return std::nullopt;
}

bool isBrowser(const QString& browserName, const QString& appId, const QString& appName)
{
    for (const Browser& b : kBrowsers) {
        if (browserName != QLatin1String(b.name))
            continue;
        // appId is compared as it stands, so callers must pass it lowercased; splitting the list
        // makes it match a whole id, not a part of one.
        if (!appId.isEmpty() && QString::fromLatin1(b.ids).split(QLatin1Char(' ')).contains(appId))
            return true;
        // "Firefox ESR", "Firefox Web Browser", "Google Chrome"
        const QString name = appName.toLower();
        const QString wanted = browserName.toLower();
        // The blank after the wanted name stops "Chromecast" from passing as Chrome.
        return name == wanted || name.startsWith(wanted + QLatin1Char(' '))
            || name == QStringLiteral("google ") + wanted;
    }
    return false;
}

QString friendlyName(const QString& name)
{
    static const QSet<QString> prefixes = {
        QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("io"), QStringLiteral("net"), QStringLiteral("dev"),
        QStringLiteral("app"), QStringLiteral("co"),  QStringLiteral("me"), QStringLiteral("us")};
    const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() <= 2 || !prefixes.contains(parts.first().toLower()))
        return name;
    // Tries the longest id first, so a helper with its own entry wins over its parent app: four
    // pieces, then three. It stops before two, which would leave just the prefix and the vendor.
    for (qsizetype n = parts.size(); n >= 3; --n) {
        if (auto app = installedAppName(parts.mid(0, n).join(QLatin1Char('.')))) {
            QString shown = *app;
            shown.remove(QStringLiteral(".app"));
            return shown;
        }
    }
    static const QSet<QString> vendors = {QStringLiteral("apple"), QStringLiteral("google"), QStringLiteral("microsoft")};
    // The second piece usually serves as the name, but for the listed vendors it says too little
    // and the last piece is taken: "com.example.viewer" gives "Example", "com.google.viewer" gives
    // "Viewer".
    QString part = vendors.contains(parts[1].toLower()) ? parts.last() : parts[1];
    if (!part.isEmpty())
        part[0] = part[0].toUpper();
    return part;
}

QString flatpakAppName(const QString& id)
{
    if (auto app = installedAppName(id))
        return *app;
    // The id's last piece names the app ("org.gnome.Calculator"); the vendor
    // piece before it names whoever made it. A generic last piece
    // ("com.spotify.Client") says less than the one before it.
    static const QSet<QString> generic = {QStringLiteral("client"), QStringLiteral("app"),
                                          QStringLiteral("desktop"), QStringLiteral("application")};
    QStringList parts = id.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return id;
    QString part = parts.last();
    // Needs more than two pieces, so "org.Client" stays "Client". "com.example.photo_app.Desktop"
    // steps back to "photo_app" and ends as "Photo app".
    if (parts.size() > 2 && generic.contains(part.toLower()))
        part = parts[parts.size() - 2];
    part.replace(QLatin1Char('_'), QLatin1Char(' '));
    // There is a first character to change: empty pieces were skipped, and an id without pieces
    // has already returned.
    part[0] = part[0].toUpper();
    return part;
}

QString ageNote(const FileNode* node)
{
    if (!node || !(node->mtime > 0))
        return {};
    const double now = double(QDateTime::currentSecsSinceEpoch());
    // 7776000 seconds are 90 days; anything newer, including a time in the future, gets no note.
    if (node->mtime >= now - 7776000.0)
        return {};
    const QDate d = QDateTime::fromSecsSinceEpoch(qint64(node->mtime)).date();
    const QLocale locale;
    return QStringLiteral(" Hasn't changed since ") + locale.standaloneMonthName(d.month()) + QLatin1Char(' ')
        + QString::number(d.year()) + QLatin1Char('.');
}

// An empty function brings the desktop entries back. A call that has already copied the previous
// lookup may still run it after this returns.
void setAppLookup(std::function<std::optional<QString>(const QString& id)> lookup)
{
    std::lock_guard guard(g_lookupLock);
    g_lookup = std::move(lookup);
}

}  // namespace korvane::CacheFolders
