#pragma once
// Moving a file or folder to a new place without ever replacing what is
// there (renameat2 with RENAME_NOREPLACE), and forgetting a Trash item's
// info record once the item has left the Trash.
#include "platform/NoFollowWalk.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <vector>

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

// For an item that just left a Trash's "files" folder (its exact path
// bytes): removes its "info/<name>.trashinfo" when there is one, as itself,
// never through a link. Never fails.
void forgetTrashRecord(const QByteArray& formerTrashPath);

// Folders held open for a run of moves out of a Trash. The Trash's "files"
// and "info" folders and the folders items go back to are each reached once
// by the no-follow walk and then used by name, so a batch of many put backs
// walks a few folders instead of two paths per item. A held folder stays
// the folder the walk found: one renamed, or swapped for a link, meanwhile
// can't steer a move elsewhere. One owner at a time (a batch on one thread).
class HeldFolders {
public:
    explicit HeldFolders(size_t capacity = 16) : m_capacity(capacity == 0 ? 1 : capacity) {}

    // The folder holding `absolutePath`, walked to on first use, and the
    // item's name in it; HeldParent's rules (no "." or "..", absolute only).
    struct Place {
        int fd = -1;
        std::string name;
        int error = 0;
        bool ok() const { return fd >= 0; }
    };
    Place parentOf(const QByteArray& absolutePath);
    // Lets go of every held folder at or under `path` (it moved, or was
    // removed): the next use walks again.
    void forgetUnder(const QByteArray& path);

private:
    struct Held {
        std::string path;
        UniqueFd fd;
        uint64_t used = 0;
    };
    std::vector<Held> m_held;
    size_t m_capacity;
    uint64_t m_clock = 0;
};

// moveNoReplace and forgetTrashRecord through held folders.
MoveResult moveNoReplace(HeldFolders& folders, const QByteArray& from, const QByteArray& to);
void forgetTrashRecord(HeldFolders& folders, const QByteArray& formerTrashPath);
// forgetTrashRecord for many items, each Trash's "info" folder walked to once.
void forgetTrashRecords(const QList<QByteArray>& formerTrashPaths);
// The device and inode of the entry at `path`, a final link not followed.
std::optional<ItemIdentity> identityNoFollow(HeldFolders& folders, const QByteArray& path);

// Whether anything (a dangling link included) exists at a path.
bool existsNoFollow(const QString& path);

}  // namespace korvane::platform
