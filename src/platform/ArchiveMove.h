#pragma once
// Moving a file or folder to another place, on the same file system or
// across to another, without ever replacing anything at the target and
// without following symbolic links. Paths are raw bytes (names that are not
// UTF-8 survive). Across file systems the item is copied into a hidden
// temporary beside the target, synced, renamed onto the target with
// RENAME_NOREPLACE and only then removed at its source; a failure or an
// interruption leaves the source whole and nothing at the target's name.
//
// Threads: blocking file work; call off the main thread.
#include "platform/NoFollowWalk.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace korvane::platform {

struct ArchiveMoveResult {
    bool ok = false;
    int errorCode = 0;  // errno of the failure (EEXIST: the target is taken)
    QString error;      // the file system's description of it
};

// Makes the folder and every missing folder above it (0755). Fails when a
// component is not a folder, a link included.
ArchiveMoveResult makeFolders(const QByteArray& path);

// Moves `from` to `to`; `to` must not exist. `copyStep` (optional) is called
// once per copied entry across file systems; returning false stops the copy
// (tests use it to fail a copy midway).
ArchiveMoveResult moveItem(const QByteArray& from, const QByteArray& to,
                           const std::function<bool()>& copyStep = {});
// The same for the item the scan saw at `from`: both ends are reached by the
// no-follow walk, and the item must be `expected` (when known); one that
// took its place is left where it is (errorCode ESTALE).
ArchiveMoveResult moveItem(const QByteArray& from, const ItemIdentity& expected, const QByteArray& to,
                           const std::function<bool()>& copyStep = {});

// A symbolic link at `linkPath` pointing to `target`; never replaces anything.
bool makeLink(const QByteArray& linkPath, const QByteArray& target);

// Bytes an unprivileged user can still write on the file system of `path`.
std::optional<int64_t> availableBytes(const QByteArray& path);
// Whether the folder at `path` is the top of a mount (its parent lies on
// another device or mount), judged without following a final link.
bool isMountPoint(const QByteArray& path);
// The identity of the file system holding `path` (its device, "major:minor"),
// empty when it cannot be read. Two paths with the same identity share
// their free space.
QString fileSystemOf(const QByteArray& path);
// Whether this process may create entries in the folder at `path`.
bool writableFolder(const QByteArray& path);

// Test hook: makes the plain rename answer EXDEV, so the copy path runs on
// one file system.
void setForceCrossDeviceForTesting(bool force);

}  // namespace korvane::platform
