#pragma once
// The desktop Trash's put-back records: one "<name>.trashinfo" file in the
// Trash's info folder per item in its files folder, holding the item's former
// path (percent-encoded) and the moment it was deleted.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

namespace korvane::platform {

struct TrashFolders {
    QString base;   // …/Trash
    QString files;  // …/Trash/files: the items
    QString info;   // …/Trash/info: their records
};

// The person's own Trash: $XDG_DATA_HOME/Trash (~/.local/share/Trash when unset).
TrashFolders homeTrash();

struct TrashInfoRecord {
    QString path;            // absolute former path
    QDateTime deletionDate;  // invalid when absent or unreadable
};

// Parses one record. `topDir` is the top folder of the volume for a Trash at
// a volume's top ($topdir/.Trash-$uid), whose records may hold paths
// relative to it; empty for the home Trash, where only absolute paths count.
// Missing "[Trash Info]" group or Path, a path with "." or ".." components
// or a NUL: no record.
std::optional<TrashInfoRecord> parseTrashInfo(const QByteArray& text, const QString& topDir = {});

// The text of a record for an item that came from `originalPath`.
QByteArray makeTrashInfo(const QString& originalPath, const QDateTime& deletedAt);

// Every readable record of an info folder, keyed by the item's name in the
// files folder. Oversized, malformed or unreadable records are left out.
QHash<QString, TrashInfoRecord> readTrashInfoFolder(const QString& infoDir, const QString& topDir = {});

// Writes the record for the Trash name `name` as a new file (never replacing
// one), which also reserves that name in the Trash. Makes the files and info
// folders when missing. Returns false with a sentence in *error.
bool reserveTrashInfo(const TrashFolders& trash, const QString& name, const QString& originalPath,
                      const QDateTime& deletedAt, QString* error = nullptr);

// The record's file for a Trash name.
QString trashInfoPath(const TrashFolders& trash, const QString& name);

}  // namespace korvane::platform
