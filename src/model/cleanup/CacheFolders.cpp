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
    std::function<std::optional<QString>(const QString&)> lookup;
    {
        std::lock_guard guard(g_lookupLock);
        lookup = g_lookup;
    }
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
    if (parts.size() < 2 || parts[0].isEmpty() || parts[0].startsWith(QLatin1Char('.')) || parts[1] != QLatin1String("cache"))
        return std::nullopt;
    return parts[0];
}

QString friendlyName(const QString& name)
{
    static const QSet<QString> prefixes = {
        QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("io"), QStringLiteral("net"), QStringLiteral("dev"),
        QStringLiteral("app"), QStringLiteral("co"),  QStringLiteral("me"), QStringLiteral("us")};
    const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() <= 2 || !prefixes.contains(parts.first().toLower()))
        return name;
    for (qsizetype n = parts.size(); n >= 3; --n) {
        if (auto app = installedAppName(parts.mid(0, n).join(QLatin1Char('.')))) {
            QString shown = *app;
            shown.remove(QStringLiteral(".app"));
            return shown;
        }
    }
    static const QSet<QString> vendors = {QStringLiteral("apple"), QStringLiteral("google"), QStringLiteral("microsoft")};
    QString part = vendors.contains(parts[1].toLower()) ? parts.last() : parts[1];
    if (!part.isEmpty())
        part[0] = part[0].toUpper();
    return part;
}

QString ageNote(const FileNode* node)
{
    if (!node || !(node->mtime > 0))
        return {};
    const double now = double(QDateTime::currentSecsSinceEpoch());
    if (node->mtime >= now - 7776000.0)
        return {};
    const QDate d = QDateTime::fromSecsSinceEpoch(qint64(node->mtime)).date();
    const QLocale locale;
    return QStringLiteral(" Hasn't changed since ") + locale.standaloneMonthName(d.month()) + QLatin1Char(' ')
        + QString::number(d.year()) + QLatin1Char('.');
}

void setAppLookup(std::function<std::optional<QString>(const QString& id)> lookup)
{
    std::lock_guard guard(g_lookupLock);
    g_lookup = std::move(lookup);
}

}  // namespace korvane::CacheFolders
