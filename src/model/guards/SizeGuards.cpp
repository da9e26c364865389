/*
 * Keeps a list of paths with byte limits as JSON in one user default, and cuts the listed files
 * when asked. Nothing is cached: the readers decode the stored list afresh through all(), and
 * add() and remove() rewrite it whole through setAll(). Those two hold a file lock from their read
 * to their write; plain readers and a direct setAll() take none. enforce() passes each guard to
 * trim(), which leaves the cutting to platform::trimFile and supplies the note for it.
 */
#include "model/guards/SizeGuards.h"

#include "model/guards/GuardsClock.h"
#include "model/state/StateSettings.h"
#include "platform/AppPaths.h"
#include "platform/FileLock.h"
#include "platform/LogTrim.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace korvane::SizeGuards {

namespace {
const QString kSizeGuardsKey = QStringLiteral("sizeGuards");
}  // namespace

QList<SizeGuard> all()
{
    const auto stored = StateSettings::loadJson(kSizeGuardsKey);
    if (!stored || !stored->isArray())
        return {};
    QList<SizeGuard> guards;
    for (const QJsonValue& v : stored->toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue path = o.value(QStringLiteral("path")), limit = o.value(QStringLiteral("limit"));
        // A limit that is text, or a fraction such as 1.5, empties the whole result; past this
        // test the cast to int64_t has no fraction to drop.
        if (!v.isObject() || !path.isString() || !limit.isDouble() || std::trunc(limit.toDouble()) != limit.toDouble())
            return {};  // one bad entry: the list does not decode
        guards.append(SizeGuard{path.toString(), int64_t(limit.toDouble())});
    }
    return guards;
}

void setAll(const QList<SizeGuard>& guards)
{
    QJsonArray list;
    // JSON numbers are doubles here, so a limit is stored exactly up to 2^53 bytes.
    for (const SizeGuard& g : guards)
        list.append(QJsonObject{{QStringLiteral("path"), g.path}, {QStringLiteral("limit"), double(g.limit)}});
    StateSettings::saveJson(kSizeGuardsKey, list);
}

// A window and a background run may change the guards at once: each change
// re-reads the list and writes it back under one lock, so none is lost.
namespace {
platform::FileLock lockGuards()
{
    return platform::FileLock(AppPaths::userDefaultsFile() + QStringLiteral(".guards"));
}
}  // namespace

void add(const SizeGuard& guard)
{
    const platform::FileLock lock = lockGuards();
    QList<SizeGuard> guards = all();
    guards.removeIf([&](const SizeGuard& g) { return g.path == guard.path; });
    guards.append(guard);
    setAll(guards);
}

void remove(const QString& path)
{
    const platform::FileLock lock = lockGuards();
    QList<SizeGuard> guards = all();
    guards.removeIf([&](const SizeGuard& g) { return g.path == path; });
    setAll(guards);
}

bool isGuarded(const QString& path)
{
    const QList<SizeGuard> guards = all();
    return std::any_of(guards.cbegin(), guards.cend(), [&](const SizeGuard& g) { return g.path == path; });
}

QByteArray trimNote()
{
    const QString when = QLocale().toString(GuardsClock::now().toLocalTime(), QLocale::ShortFormat);
    return (QStringLiteral("[Korvane trimmed this log on ") + when
            + QStringLiteral(" to stop it filling your disk]\n"))
        .toUtf8();
}

int64_t trim(const QString& path, int64_t limit)
{
    // The note is built anew for each call, so it carries the time of this attempt, in the default
    // locale's short format.
    return platform::trimFile(QFile::encodeName(path), limit, trimNote());
}

QList<std::pair<QString, int64_t>> enforce()
{
    return enforce(all());
}

QList<std::pair<QString, int64_t>> enforce(const QList<SizeGuard>& guards)
{
    QList<std::pair<QString, int64_t>> trimmed;
    for (const SizeGuard& g : guards) {
        const int64_t freed = trim(g.path, g.limit);
        if (freed > 0)
            trimmed.append({g.path, freed});
    }
    return trimmed;
}

bool anyInside(const QList<SizeGuard>& guards, const QString& folder)
{
    // The closing slash makes the match stop at a folder name: "/var/log" becomes "/var/log/",
    // which "/var/log/a.txt" starts with and "/var/logs/a.txt" does not. The root already ends in
    // a slash and must not become "//", which would match none of the cleaned paths.
    QString prefix = QDir::cleanPath(folder);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return std::any_of(guards.cbegin(), guards.cend(),
                       [&](const SizeGuard& g) { return QDir::cleanPath(g.path).startsWith(prefix); });
}

}  // namespace korvane::SizeGuards
