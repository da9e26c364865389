#pragma once
// The small file operations a safe in-place swap is built from, on exact
// path bytes and never following a final link: a file's identity and
// allocated size, carrying its dates and permissions to a new file, making
// a file durable, renames that replace only what they expect (or nothing),
// and rewriting a file's bytes while it keeps its identity.
// Thread: any; blocking.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane::platform {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileState {
    FileIdentity id;
    bool regular = false;
    int64_t allocated = 0;  // st_blocks × 512
    uint32_t mode = 0;      // permission bits
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
};

// lstat of the path; nothing when it can't be read.
std::optional<FileState> fileState(const QByteArray& path);

// Gives `path` (a regular file, not followed) the modification time and
// permissions of `from`. False when it could not.
bool carryTimesAndMode(const FileState& from, const QByteArray& path);

// fsync of the file and of the folder holding it.
bool syncFileAndFolder(const QByteArray& path);

struct SwapOutcome {
    bool ok = false;
    int errorCode = 0;
    QString error;  // the system's sentence, without a final stop
};

// Renames `from` onto `to`, replacing it only when `to` is still the file
// `expected` (a regular file); anything else there is a failure.
SwapOutcome replaceIfSame(const QByteArray& from, const QByteArray& to, const FileIdentity& expected);
// Renames without ever replacing (renameat2 RENAME_NOREPLACE).
SwapOutcome renameNoReplace(const QByteArray& from, const QByteArray& to);
// Removes `path` only when it is still the file `expected`.
SwapOutcome unlinkIfSame(const QByteArray& path, const FileIdentity& expected);

// Creates `path` exclusively (never replacing or following anything), mode
// 0600, writes `bytes` and makes it durable; a partial file is removed.
bool writeNewFileDurably(const QByteArray& path, const QByteArray& bytes);

// Afterwards `target` holds exactly the bytes of `source` and keeps its own
// identity (same inode, name, extended attributes): truncated, rewritten in
// 4 MiB blocks, fsynced.
SwapOutcome overwriteContents(const QByteArray& target, const QByteArray& source);

}  // namespace korvane::platform
