#pragma once
// The store of the cleanup history: the file "history.json" in the
// application-support folder, one compact JSON array of entries, oldest
// first, merged and rewritten whole and atomically after every change and holding at
// most the newest 2,000 entries (the list in memory keeps them all).
//
// File format per entry: "id" (upper-case 36-character UUID), "date"
// (ISO 8601 UTC, whole seconds, trailing "Z"), "name", "path", "size"
// (integer), "kind" (raw value), "trashPath" (only when present),
// "restored", "admin", "replacement", "replacementMark" (only when present).
// Reading accepts a missing or null "trashPath"/"replacement"/
// "replacementMark" and ignores unknown keys; any
// other fault (missing key, wrong type, a date with fractions or another
// form, an unknown kind) makes the whole file unreadable.
//
// A file that exists but cannot be read or decoded (including one that is not
// a regular file, is a link, or is larger than kFileMaxBytes) loads as an empty
// history and is moved aside as "history.json.unreadable-<date>" (a number
// added when that name is taken) before the first save, so saving never
// destroys it. When it cannot be moved aside, saves are skipped rather than
// writing over it.
//
// Threads: callers change and save the list on the main thread; the
// functions themselves are safe to call from any thread, and from several
// processes on one home.
#include "model/trash/HistoryEntry.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace korvane::History {

inline constexpr int kFileCap = 2000;
// The largest history file read back: 2,000 entries of a few long paths each
// stay far below it, so anything larger was not written by us.
inline constexpr qint64 kFileMaxBytes = 8 * 1024 * 1024;

// Path of "history.json". Creates the "Korvane" folder (and missing
// parents) on every evaluation; a failure there is ignored.
QString url();

// Merges `entries` with what the file holds now (another Korvane process
// may have recorded since: see merged()) under a lock on "history.json.lock"
// beside it, and writes the newest kFileCap entries of the result atomically
// (a link at the name is replaced, never written through). Returns the
// merged list for the caller to show; a failed write leaves the previous
// file as it was, and `written` (when given) says whether the file was
// written.
QList<HistoryEntry> save(const QList<HistoryEntry>& entries, bool* written = nullptr);

// The union of the stored entries and ours by id, oldest first: an entry
// only one side has is kept, and one marked restored on either side stays
// restored.
QList<HistoryEntry> merged(const QList<HistoryEntry>& stored, const QList<HistoryEntry>& ours);

// The entries in file order; empty when the file is missing, unreadable or
// fails to decode (the latter two are moved aside before the next save).
QList<HistoryEntry> load();

// The file's bytes for a list (every entry; the cap is applied by save()).
QByteArray encode(const QList<HistoryEntry>& entries);
// The entries of a file's bytes, or nothing when any part fails to decode.
std::optional<QList<HistoryEntry>> decode(const QByteArray& bytes);
// One entry as the file holds it, and back (nothing when it fails to decode).
QJsonObject entryJson(const HistoryEntry& entry);
// The same entry's compact JSON text appended to `out`, byte for byte what
// Qt's writer makes of entryJson(), without building the object.
void appendEntryJson(QByteArray& out, const HistoryEntry& entry);
std::optional<HistoryEntry> entryFromJson(const QJsonValue& value);
// A file's mark as "replacementMark" holds it, and back (nothing when it
// fails to decode, or names no inode).
QJsonObject markJson(const FileMark& mark);
std::optional<FileMark> markFromJson(const QJsonValue& value);

}  // namespace korvane::History
