#pragma once
// The freedesktop Trash: items of the home folder's file system go to
// $XDG_DATA_HOME/Trash, items of other drives to the drive's own
// ".Trash/$uid" (when the drive offers a proper one) or ".Trash-$uid".
// A move writes the item's "info/<name>.trashinfo" (original path, deletion
// date) first and then renames the item into "files/" without ever
// replacing anything there; a name already taken gets a number.
//
// The item is reached by the no-follow walk (NoFollowWalk.h) from its exact
// path bytes and, when the scan recorded it, must still be the same device
// and inode; afterwards the item in "files/" is checked to be that item
// (a swap between the check and the rename is moved back and refused).
// A Trash folder is reached from a descriptor of its checked base, never by
// a path a link could redirect. The name inside "files/" is always valid
// UTF-8 (a name that is not gets replacement characters there), while the
// record keeps the original path's exact bytes.
#include "platform/NoFollowWalk.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace korvane::platform {

struct TrashMove {
    bool ok = false;
    QString trashPath;  // where the item now lies (inside a Trash's "files" folder)
    QString error;      // a sentence when the move failed
    int errorCode = 0;  // errno of the failure
    // Bytes of files in the moved item that other hard links outside it keep
    // on the disk (allocated, and logical length): moving them frees nothing.
    int64_t keptAllocated = 0;
    int64_t keptLength = 0;
};

// The home folder's Trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash).
QString homeTrashDir();
// Every placement takes the item's exact path bytes (never text decoded and
// encoded again, which could name a neighbour) and, when known, the identity
// the caller recorded for it; a different item found there is refused.

// Moves one item (not following a final link) to the Trash of its drive.
TrashMove moveToTrash(const QByteArray& path, const ItemIdentity& expected);
// The same for an item that stands, for a moment, under another name in
// the folder of `recordAs` (a swap's hidden twin): the record names
// `recordAs`, so putting it back lands it there, and it takes that name in
// the Trash. `recordAs` must be in the same folder as `path`.
TrashMove moveToTrashAs(const QByteArray& path, const ItemIdentity& expected, const QByteArray& recordAs);
// One entry of a folder by its exact name, with the identity its listing saw.
struct FolderEntry {
    QByteArray name;
    ItemIdentity identity;
};
// Moves entries of the folder at `folder` (exact bytes) to the Trash of
// their drive, as a guard's pass moves a folder's old entries: the folder is
// walked to (no link followed) and held open once for all of them, and each
// Trash is opened once. Every entry gets the checks moveToTrash makes (no
// link followed at its name, the same item as listed, never the Trash
// itself, the item in "files/" checked after the rename); an entry that
// vanished or changed fails alone. One result per entry, in their order.
std::vector<TrashMove> moveEntriesToTrash(const QByteArray& folder, const std::vector<FolderEntry>& entries);
// Puts a second name of the file (a hard link, no link followed) into the
// Trash of its drive, its info record claimed and both made durable first;
// the file stays at `path` too. Fails (errorCode EPERM, EMLINK…) where the
// file system has no hard links.
TrashMove linkIntoTrash(const QByteArray& path, const ItemIdentity& expected);
// Writes a durable copy of the regular file at `path` straight into the home
// folder's Trash (created exclusively, info record naming `path`), for files
// whose own drive takes nothing to a Trash. The file itself is untouched; the
// copy is read from the very file that was checked.
TrashMove copyIntoHomeTrash(const QByteArray& path, const ItemIdentity& expected);
// For an item lying directly in a Trash's "files" folder: its info file path.
std::optional<QString> trashInfoPath(const QString& itemInTrash);

// Whether `itemInTrash` is a place a move of the item at `originalPath`
// could have given it: directly in "files/" of the home Trash or of one of
// the person's checked Trash folders on the original's own drive (see
// driveTrash), with an info record there (a regular file, not followed)
// whose "Path=" names exactly `originalPath` (relative to the drive's top
// folder in a drive's Trash). Nothing is followed or changed.
bool isTrashPlacementOf(const QByteArray& itemInTrash, const QByteArray& originalPath);
// Removes the regular file `itemInTrash` only when it is still the file
// `expected`, and then its info record. False when it was not removed.
bool removeFromTrashIfSame(const QByteArray& itemInTrash, const ItemIdentity& expected);

// The person's Trash on the drive whose top folder is `top`, checked as the
// freedesktop rules demand: "$top/.Trash" counts only as a real (not link)
// folder with the sticky bit, and then "$top/.Trash/$uid" must be a real
// folder owned by the person (made 0700 when missing and `create`);
// otherwise "$top/.Trash-$uid", which must be a real folder owned by the
// person with no access for others (made 0700 when missing and `create`).
struct DriveTrash {
    QString base;     // the checked Trash folder; empty when there is none
    QString refusal;  // why the drive's Trash can't be used, one sentence; empty when fine or simply missing
};
DriveTrash driveTrash(const QString& top, bool create);
// For listing: each of the drive's two Trash folders that passes those
// rules ("$top/.Trash/$uid" first); nothing is made.
QStringList driveTrashFolders(const QString& top);

// Test hook: called after the item was checked and just before it is
// renamed into the Trash (the place a swap would strike). Not thread-safe
// to change while a move runs.
void setBeforeTrashRenameHook(std::function<void()> hook);

}  // namespace korvane::platform
