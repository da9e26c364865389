#pragma once
// One line of the cleanup history: every change Korvane makes to the
// person's files (a move to the Trash, a tool's clean command, emptying the
// Trash, merged copies, moves, offloads, shrinking, compressing).
//
// Value type, equal and hashable over all fields, identified by `id`.
// `isInTrash()` and through it `kindLabel()` and `symbol()` ask the file
// system each time they are read (nothing is cached), so an item the person
// removed from the Trash by other means turns into "Deleted" on its own.
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace korvane {

// Which file a shrink left in the original's place, as it was when written:
// put back acts on the file at that path only while it still matches.
struct FileMark {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
    bool operator==(const FileMark&) const = default;
};

struct HistoryEntry {
    // Stored by raw value: "trashed", "cleaned", "merged", "moved",
    // "offloaded", "emptied", "shrunk", "compressed".
    enum class Kind { Trashed, Cleaned, Merged, Moved, Offloaded, Emptied, Shrunk, Compressed };

    QUuid id;
    QDateTime date;  // UTC, whole seconds
    QString name;
    QString path;
    int64_t size = 0;
    Kind kind = Kind::Trashed;
    std::optional<QString> trashPath;  // where the item (for shrunk: the original's copy) lies in the Trash
    bool restored = false;             // set once when put back, never cleared
    bool admin = false;                // moved to the Trash with administrator rights
    std::optional<QString> replacement;  // shrunk only: the smaller file in the original's place
    std::optional<FileMark> replacementMark;  // shrunk only: that file's identity (absent in older entries)
    // Shrunk only: that file's exact name bytes, where its text may stand for
    // other bytes (a name that is not UTF-8). Absent in older entries.
    std::optional<QByteArray> replacementBytes;
    // Test data the automation mode made up: shown, never saved, never acted on.
    bool madeUp = false;

    // A new entry: fresh random id, the current time in whole seconds, not restored.
    static HistoryEntry make(const QString& name, const QString& path, int64_t size, Kind kind,
                             std::optional<QString> trashPath = std::nullopt, bool admin = false,
                             std::optional<QString> replacement = std::nullopt);

    // Trashed or shrunk, not restored, with a Trash path at which something
    // (a dangling link included) exists right now.
    bool isInTrash() const;
    // Trashed or shrunk, not restored, with a Trash path: whether the disk
    // needs asking at all.
    bool mayBeInTrash() const;
    // The short text and the symbol name the history window shows.
    QString kindLabel() const;
    QString symbol() const;
    // The same for an answer of isInTrash() already asked (a list asks the
    // disk once per entry, not once per text).
    QString kindLabel(bool inTrash) const;
    QString symbol(bool inTrash) const;

    bool operator==(const HistoryEntry&) const = default;
};

QString rawValue(HistoryEntry::Kind kind);
std::optional<HistoryEntry::Kind> historyKindFromRaw(const QString& raw);

size_t qHash(const HistoryEntry& entry, size_t seed = 0) noexcept;

}  // namespace korvane
