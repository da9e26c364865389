#pragma once
// What is at a path, asked without following a final link, and remaking an
// emptied folder: the few file-system questions the model asks outside the
// scanner and the Trash moves. Paths are the exact bytes the file system has.
#include <QByteArray>
#include <functional>
#include <optional>

namespace korvane::platform {

struct NodeMode {
    bool isDirectory = false;
    unsigned permissions = 0;  // the mode's low 12 bits
    bool isLink = false;       // a symbolic link (itself, not what it points to)
};

// The kind and permissions of what is at `path`, or nothing when it cannot be read.
std::optional<NodeMode> modeNoFollow(const QByteArray& path);

// True only when nothing is at `path` (ENOENT); a path that cannot be checked
// (no permission, an I/O error) is not reported as gone.
bool vanishedNoFollow(const QByteArray& path);

// Makes an empty folder at `path` (never replacing anything there), private
// at first and then with `permissions` when given. False when it could not
// be made.
bool remakeFolder(const QByteArray& path, std::optional<unsigned> permissions);

// Removes the empty folder at `path` (reached by the no-follow walk, never a
// link), and nothing else: a folder with anything in it stays (ENOTEMPTY).
// False with *error set when nothing was removed.
bool removeEmptyFolder(const QByteArray& path, int* error = nullptr);

// Whether the person running Korvane may write to what is at `path`, as the
// system's own access check answers it (a final link is followed there).
// False when nothing is there.
bool writableByUser(const QByteArray& path);

// Whether the person running Korvane may move the entry at `path` out of its
// folder (to the Trash, say) without a password. A final link is the entry
// itself and is never followed: what it points to plays no part. The folder,
// reached by the no-follow walk, must let them write and search, and a
// folder with the sticky bit must be theirs or the entry must be. False
// when the folder or the entry can't be reached.
bool mayMoveEntry(const QByteArray& path);
// Test hook: `answer` replaces the system's answer to mayMoveEntry (tests run
// as root, whom no folder stops). Empty: the system answers again.
void setMayMoveEntryForTesting(std::function<bool(const QByteArray&)> answer);

}  // namespace korvane::platform
