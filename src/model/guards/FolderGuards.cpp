/*
 * Keeps a stored list of folders with an age each, and moves to the Trash what has lain unchanged
 * in them for longer. enforce() walks the list and asks staleItems() about each folder;
 * staleItems() tests the days and allowed() first, then judges each entry's dates and passes its
 * device and inode along to the Trash move. stale() uses the same judgement but moves nothing and
 * returns paths. The list is one JSON array in the settings: add() and remove() read and rewrite
 * it whole under a file lock, which all() and setAll() do not take themselves.
 */
#include "model/guards/FolderGuards.h"

#include "model/cleanup/Cleaner.h"
#include "model/guards/GuardsClock.h"
#include "model/scan/Fmt.h"
#include "model/state/StateSettings.h"
#include "platform/AppPaths.h"
#include "platform/FileLock.h"
#include "platform/FolderAges.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace korvane::FolderGuards {

namespace {
const QString kFolderGuardsKey = QStringLiteral("folderGuards");
constexpr int kMaxItemsBeneath = 5000;
constexpr int64_t kDayMillis = 86'400'000;

// stale() needs only the path; enforce() passes on the name and the identity, so the entry that
// was judged can be told from another that has since taken its name.
struct StaleItem {
    QByteArray path;
    QByteArray name;  // the entry's name in the guarded folder
    platform::ItemIdentity identity;
};

// The folder is tested with allowed() on each call, so a stored guard whose folder has since
// vanished or become a link yields nothing.
QList<StaleItem> staleItems(const QString& path, int64_t days)
{
    if (days < 1 || !allowed(path))
        return {};
    const QByteArray folder = QFile::encodeName(path);
    const auto entries = platform::listAgedEntries(folder);
    if (!entries)
        return {};
    // With 30 days the cutoff lies 2,592,000,000 ms before now. An entry changed exactly at the
    // cutoff stays, because the test below keeps whatever is not strictly older.
    const int64_t cutoff = GuardsClock::now().toMSecsSinceEpoch() - days * kDayMillis;
    QList<StaleItem> old;
    for (const platform::AgedEntry& e : *entries) {
        // Unreadable dates make an entry never old.
        const int64_t modified = e.modified.value_or(std::numeric_limits<int64_t>::max());
        const int64_t born = e.born.value_or(std::numeric_limits<int64_t>::min());
        std::optional<int64_t> newest = std::max(modified, born);
        // Only a folder that looks old by its own dates is searched, since a recent one is kept
        // whatever lies beneath it. No value back means no verdict, and the folder stays.
        if (e.isDirectory && *newest < cutoff)
            newest = platform::newestBeneath(folder, e.name, *newest, cutoff, kMaxItemsBeneath);
        if (!newest || *newest >= cutoff)
            continue;  // too many beneath to judge, or changed recently
        QByteArray itemPath = folder;
        if (!itemPath.endsWith('/'))
            itemPath += '/';
        old.append(StaleItem{itemPath + e.name, e.name, platform::ItemIdentity{e.device, e.inode}});
    }
    return old;
}
}  // namespace

QList<int> dayChoices()
{
    return {7, 30, 90, 180};
}

// The list is taken whole or not at all: one entry that is no object, has no text path or has a
// day count such as 7.5 makes the answer empty.
QList<FolderGuard> all()
{
    const auto stored = StateSettings::loadJson(kFolderGuardsKey);
    if (!stored || !stored->isArray())
        return {};
    QList<FolderGuard> guards;
    for (const QJsonValue& v : stored->toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue path = o.value(QStringLiteral("path")), days = o.value(QStringLiteral("days"));
        if (!v.isObject() || !path.isString() || !days.isDouble() || std::trunc(days.toDouble()) != days.toDouble())
            return {};
        guards.append(FolderGuard{path.toString(), int64_t(days.toDouble())});
    }
    return guards;
}

// Takes no lock. A caller that changes the existing list must hold lockGuards() from its read
// until this write, as add() and remove() do.
void setAll(const QList<FolderGuard>& guards)
{
    QJsonArray list;
    for (const FolderGuard& g : guards)
        list.append(QJsonObject{{QStringLiteral("path"), g.path}, {QStringLiteral("days"), double(g.days)}});
    StateSettings::saveJson(kFolderGuardsKey, list);
}

// A window and a background run may change the guards at once: each change
// re-reads the list and writes it back under one lock, so none is lost.
namespace {
// Callers keep the returned lock in a named variable: a temporary would be destroyed before the
// list is even read.
platform::FileLock lockGuards()
{
    return platform::FileLock(AppPaths::userDefaultsFile() + QStringLiteral(".guards"));
}
}  // namespace

void add(const FolderGuard& guard)
{
    const platform::FileLock lock = lockGuards();
    QList<FolderGuard> guards = all();
    guards.removeIf([&](const FolderGuard& g) { return g.path == guard.path; });
    guards.append(guard);
    setAll(guards);
}

void remove(const QString& path)
{
    const platform::FileLock lock = lockGuards();
    QList<FolderGuard> guards = all();
    guards.removeIf([&](const FolderGuard& g) { return g.path == path; });
    setAll(guards);
}

std::optional<FolderGuard> guardFor(const QString& path)
{
    for (const FolderGuard& g : all()) {
        if (g.path == path)
            return g;
    }
    return std::nullopt;
}

bool allowed(const QString& path)
{
    const auto kind = platform::pathKind(QFile::encodeName(path));
    if (!kind || !kind->isDirectory || kind->isLink)
        return false;
    const QString tilde = Fmt::tilde(path);
    // The tests run from fixed names to the general rule: the cleaner's own list and "~/Downloads"
    // are settled by text before the desktop's setting is asked.
    if (Cleaner::emptiable().contains(tilde) || tilde == QLatin1String("~/Downloads"))
        return true;
    // The desktop's own downloads folder, wherever it is set.
    // (In its real form, as the home is; empty when the desktop turned it off.)
    const QString downloads = platform::userFolder(platform::UserFolder::Downloads);
    // cleanPath() drops a trailing slash, so "/data/dl/" still matches a downloads folder set to
    // "/data/dl".
    if (!downloads.isEmpty() && downloads == QDir::cleanPath(path))
        return true;
    return !Cleaner::blockedReason(path, true);
}

QStringList stale(const QString& path, int64_t days)
{
    QStringList out;
    for (const StaleItem& item : staleItems(path, days))
        out.append(QFile::decodeName(item.path));
    return out;
}

QList<std::pair<QString, int>> enforce(const std::function<void(const QString& folder)>& beforeFolder)
{
    QList<std::pair<QString, int>> moved;
    for (const FolderGuard& g : all()) {
        // The call comes before the folder is tested or listed, so it is made for a guard that
        // ends up moving nothing, too.
        if (beforeFolder)
            beforeFolder(g.path);
        // The items found when listing, and no others, go: in one pass over
        // the folder, held open.
        std::vector<platform::FolderEntry> entries;
        for (const StaleItem& item : staleItems(g.path, g.days))
            entries.push_back({item.name, item.identity});
        int count = 0;
        if (!entries.empty()) {
            // Only moves that succeeded count: of three entries with one failure the folder
            // reports 2, and a folder where all failed is left out of the result.
            for (const platform::TrashMove& m : platform::moveEntriesToTrash(QFile::encodeName(g.path), entries))
                count += m.ok ? 1 : 0;
        }
        if (count > 0)
            moved.append({g.path, count});
    }
    return moved;
}

}  // namespace korvane::FolderGuards
