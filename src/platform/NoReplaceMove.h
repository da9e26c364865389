#pragma once
// Moving a file or folder to a new place without ever replacing what is
// there (renameat2 with RENAME_NOREPLACE), and forgetting a Trash item's
// info record once the item has left the Trash.
#include <QByteArray>
#include <QString>

namespace korvane::platform {

struct MoveResult {
    bool ok = false;
    int errorCode = 0;  // errno of the failure (EEXIST: the place is taken)
    QString error;      // the failure's description, one sentence without a final stop
};

// Renames `from` to `to`; never follows or replaces anything at `to`.
// Both ends are reached by the no-follow walk (NoFollowWalk.h).
MoveResult moveNoReplace(const QString& from, const QString& to);
// The same with both places as exact bytes.
MoveResult moveNoReplace(const QByteArray& from, const QByteArray& to);

// For an item that just left a Trash's "files" folder: removes its
// "info/<name>.trashinfo" when there is one. Never fails.
void forgetTrashRecord(const QString& formerTrashPath);
// The same for the item's exact path bytes (its record's name is those
// bytes + ".trashinfo"); the record is removed as itself, never through a link.
void forgetTrashRecord(const QByteArray& formerTrashPath);

// Whether anything (a dangling link included) exists at a path.
bool existsNoFollow(const QString& path);

}  // namespace korvane::platform
