#pragma once
// Size guards: standing orders to keep one file (as a rule a log another
// program keeps writing) under a byte limit. When the file takes more room
// on disk than its limit it is cut to its newest part under a one-line note.
// The list lives in the user default "sizeGuards" (JSON text), read fresh on
// every call, so the application and the background runs share it (the last
// writer wins). Any thread.
#include <QList>
#include <QString>
#include <cstdint>
#include <utility>

namespace korvane {

struct SizeGuard {
    QString path;
    int64_t limit = 0;
    bool operator==(const SizeGuard&) const = default;
};

namespace SizeGuards {

// The stored list, in the order added; empty when missing or undecodable.
QList<SizeGuard> all();
void setAll(const QList<SizeGuard>& guards);
// Replaces any guard of the same path and puts the new one at the end.
void add(const SizeGuard& guard);
// Removes every guard of the path (stores the list also when none matched).
void remove(const QString& path);
// Whether a guard has exactly this path (plain text comparison).
bool isGuarded(const QString& path);
// "[Korvane trimmed this log on <short date and time> to stop it filling your disk]" and a line feed.
QByteArray trimNote();
// Cuts the file when it takes more than `limit` bytes on disk; the bytes
// freed, 0 when nothing was cut (every problem gives 0).
int64_t trim(const QString& path, int64_t limit);
// Trims every guarded file; (path, bytes freed) for each one cut, in list order.
QList<std::pair<QString, int64_t>> enforce();
// The same for a list read before: reads no settings, so it may run on
// another thread while its caller checks the same list with anyInside.
QList<std::pair<QString, int64_t>> enforce(const QList<SizeGuard>& guards);
// Whether one of the guards' files lies inside `folder`, at any depth (the
// paths compared as cleaned text).
bool anyInside(const QList<SizeGuard>& guards, const QString& folder);

}  // namespace SizeGuards
}  // namespace korvane
