#pragma once
// The freedesktop Trash: items of the home folder's file system go to
// $XDG_DATA_HOME/Trash, items of other drives to the drive's own
// ".Trash/$uid" (when the drive offers a proper one) or ".Trash-$uid".
// A move writes the item's "info/<name>.trashinfo" (original path, deletion
// date) first and then renames the item into "files/" without ever
// replacing anything there; a name already taken gets a number.
#include <QString>
#include <optional>

namespace korvane::platform {

struct TrashMove {
    bool ok = false;
    QString trashPath;  // where the item now lies (inside a Trash's "files" folder)
    QString error;      // a sentence when the move failed
    int errorCode = 0;  // errno of the failure
};

// The home folder's Trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash).
QString homeTrashDir();
// Moves one item (not following a final link) to the Trash of its drive.
TrashMove moveToTrash(const QString& path);
// Puts a second name of the file (a hard link, no link followed) into the
// Trash of its drive, its info record claimed and both made durable first;
// the file stays at `path` too. Fails (errorCode EPERM, EMLINK…) where the
// file system has no hard links.
TrashMove linkIntoTrash(const QString& path);
// Writes a durable copy of the regular file at `path` straight into the home
// folder's Trash (created exclusively, info record naming `path`), for files
// whose own drive takes nothing to a Trash. The file itself is untouched.
TrashMove copyIntoHomeTrash(const QString& path);
// For an item lying directly in a Trash's "files" folder: its info file path.
std::optional<QString> trashInfoPath(const QString& itemInTrash);

}  // namespace korvane::platform
