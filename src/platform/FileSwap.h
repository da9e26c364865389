#pragma once
// The small file operations a safe in-place swap is built from, on exact
// path bytes and never following a final link: a file's identity and
// allocated size, carrying its dates and permissions to a new file, making
// a file durable, renames that replace only what they expect (or nothing),
// an exchanging rename (the path holds the whole old or the whole new file
// at every instant, even when the process is killed), rewriting a file's
// bytes while it keeps its identity (not kill-safe: only for files of our
// own or with the original kept elsewhere), and the lock that marks a
// hidden working copy as owned by a live writer.
// Thread: any; blocking.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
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
    int64_t length = 0;     // st_size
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
// Exchanges `from` and `to` in one step (renameat2 RENAME_EXCHANGE), when
// `to` is the regular file `expected`; afterwards `from` is checked to hold
// `expected` (anything that took its place in between is exchanged back and
// refused with EBUSY). A file system without exchanging renames fails with
// EINVAL (or EOPNOTSUPP/ENOSYS) and nothing changes.
SwapOutcome exchangeIfSame(const QByteArray& from, const QByteArray& to, const FileIdentity& expected);
// Removes `path` only when it is still the file `expected`.
SwapOutcome unlinkIfSame(const QByteArray& path, const FileIdentity& expected);
// Renames `from` to `to` (never replacing anything there) only when `from`
// is still the regular file `expected`; afterwards `to` is checked to hold
// it (anything that took its place in between goes back and is refused
// with EBUSY).
SwapOutcome renameNoReplaceIfSame(const QByteArray& from, const QByteArray& to, const FileIdentity& expected);

// Creates `path` exclusively (never replacing or following anything), mode
// 0600, writes `bytes` and makes it durable; a partial file is removed. The
// file is locked (see lockWorkingCopy) while it is written.
bool writeNewFileDurably(const QByteArray& path, const QByteArray& bytes);

// Afterwards `target` holds exactly the bytes of `source` and keeps its own
// identity (same inode, name, extended attributes): truncated, rewritten in
// 4 MiB blocks, fsynced.
SwapOutcome overwriteContents(const QByteArray& target, const QByteArray& source);

// Hidden working copies (a shrink's or a merge's twin beside the original)
// are owned by whoever holds an exclusive flock on them: every writer of such
// a copy takes it on the descriptor it creates the file with, and the swap
// keeps it until the copy has taken the original's place or is gone. The
// kernel drops the lock when its holder dies, so a copy nobody holds a lock
// on is a leftover of a killed run, whatever its age, and one that is locked
// is never touched, in this process or another.
class WorkingCopyLock {
public:
    WorkingCopyLock() = default;
    ~WorkingCopyLock();
    WorkingCopyLock(WorkingCopyLock&& other) noexcept;
    WorkingCopyLock& operator=(WorkingCopyLock&& other) noexcept;
    WorkingCopyLock(const WorkingCopyLock&) = delete;
    WorkingCopyLock& operator=(const WorkingCopyLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    friend WorkingCopyLock lockWorkingCopy(const QByteArray& path);
    int m_fd = -1;
};
// Locks the regular file at `path` (not followed), once its writer closed
// it; nothing held when it is missing, not a regular file or locked by
// anyone else (never waits).
WorkingCopyLock lockWorkingCopy(const QByteArray& path);
// Takes the working-copy lock on a descriptor this process just created.
void lockNewWorkingCopy(int fd);

// Removes, in the folder `folder` (reached without following links), every
// regular file owned by the person whose name `isWorkingCopy` accepts and on
// which nobody holds the working-copy lock. Returns how many went; a folder that can't be read
// is left alone.
int sweepLeftoverCopies(const QByteArray& folder, const std::function<bool(const QByteArray& name)>& isWorkingCopy);

}  // namespace korvane::platform
