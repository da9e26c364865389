#pragma once
// Folder guards: standing orders to keep one folder free of old items.
// Every item directly inside the folder whose newest change is older than
// the set number of days goes to the Trash. The list lives in the user
// default "folderGuards" (JSON text), read fresh on every call and shared
// with the background runs (the last writer wins).
//
// An item's newest change is the later of its modification and birth times
// (a birth time the file system does not give counts as the distant past);
// for a folder, anything beneath it that changed later counts too. Hidden
// entries (a leading ".") are never candidates; links are never followed.
// stale() and enforce() read the disk: off the main thread.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace korvane {

struct FolderGuard {
    QString path;
    int64_t days = 0;
    bool operator==(const FolderGuard&) const = default;
};

namespace FolderGuards {

// The ages offered when a guard is set: 7, 30, 90, 180 days.
QList<int> dayChoices();
QList<FolderGuard> all();
void setAll(const QList<FolderGuard>& guards);
// Replaces any guard of the same path and puts the new one at the end.
void add(const FolderGuard& guard);
void remove(const QString& path);
// The first guard whose path equals `path` exactly.
std::optional<FolderGuard> guardFor(const QString& path);
// Whether the folder may be guarded: a real folder (not a link), and either
// a folder whose contents the cleaner may empty, the downloads folder, or a
// place the cleaner would clean automatically.
bool allowed(const QString& path);
// The items directly inside the folder older than `days` (none for days
// below 1 or a folder not allowed), in listing order, as absolute paths.
QStringList stale(const QString& path, int64_t days);
// Moves each guard's stale items to the Trash; (path, items moved) for each
// guard that moved any, in list order. `beforeFolder`, when given, is called
// with each guard's folder before the folder is looked at.
QList<std::pair<QString, int>> enforce(const std::function<void(const QString& folder)>& beforeFolder = {});

}  // namespace FolderGuards
}  // namespace korvane
