/*
 * Replaces, moves and removes files by name while checking, by device and inode, that the name
 * still leads to the file the caller means. The functions ending in IfSame compare that identity
 * first and answer EBUSY on a mismatch; other failures carry the system call's own error. A
 * completed rename or unlink is followed by a sync of the folder, so the change of name reaches
 * the disk too. Working copies are marked as in use by a flock held on an open descriptor, and the
 * sweep removes only copies whose lock it can take.
 */
#include "platform/FileSwap.h"

#include "platform/CheckedRead.h"
#include "platform/NoFollowWalk.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/file.h>
#include <utility>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace korvane::platform {

namespace {
SwapOutcome swapFailed(int code)
{
    return {false, code, QString::fromLocal8Bit(std::strerror(code))};
}

SwapOutcome swapDone()
{
    return {true, 0, {}};
}

// `flags` carries the access mode. O_NONBLOCK keeps a FIFO at the name from hanging the open.
// Callers read errno straight after a failure, so nothing that may change it belongs in between.
int openRegularNoFollow(const QByteArray& path, int flags)
{
    return keepIfRegular(::open(path.constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

// A rename is an edit to the folder, so syncing the file alone would not make it last. "/a/b"
// syncs "/a", and "/b" syncs "/".
bool syncFolderHolding(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : path.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A write may take fewer bytes than asked, so the rest is offered again from where it stopped. On
// failure errno is still that of the write, which overwriteContents reports.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return false;
        data += w;
        size -= size_t(w);
    }
    return true;
}
}  // namespace

std::optional<FileState> fileState(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    FileState s;
    s.id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    s.regular = S_ISREG(st.st_mode);
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes.
    s.allocated = int64_t(st.st_blocks) * 512;
    s.length = int64_t(st.st_size);
    s.mode = st.st_mode & 07777;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return s;
}

// Read access is enough here, since changing mode and times depends on owning the file, not on
// being able to write it. UTIME_OMIT leaves the access time alone; only the modification time is
// carried, to the nanosecond.
bool carryTimesAndMode(const FileState& from, const QByteArray& path)
{
    const int fd = openRegularNoFollow(path, O_RDONLY);
    if (fd < 0)
        return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(from.mtimeSec), long(from.mtimeNsec)}};
    const bool ok = ::fchmod(fd, mode_t(from.mode)) == 0 && ::futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

bool syncFileAndFolder(const QByteArray& path)
{
    const int fd = openRegularNoFollow(path, O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok && syncFolderHolding(path);
}

// `expected` is the identity of the file at `to`, the one about to be replaced. If it was inode
// 100 and `to` now leads to inode 212, the answer is EBUSY and `from` stays where it is.
SwapOutcome replaceIfSame(const QByteArray& from, const QByteArray& to, const FileIdentity& expected)
{
    const auto now = fileState(to);
    if (!now)
        return swapFailed(errno);
    if (!now->regular || !(now->id == expected))
        return swapFailed(EBUSY);  // something else took the original's place meanwhile
    if (::rename(from.constData(), to.constData()) != 0)
        return swapFailed(errno);
    syncFolderHolding(to);
    return swapDone();
}

// RENAME_NOREPLACE makes the kernel refuse with EEXIST when `to` is taken, in one step with the
// rename, so no separate look at `to` is needed.
SwapOutcome renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
        return swapFailed(errno);
    syncFolderHolding(to);
    return swapDone();
}

// On success the new file is at `to` and the original lives on under `from`, for the caller to
// keep or remove.
SwapOutcome exchangeIfSame(const QByteArray& from, const QByteArray& to, const FileIdentity& expected)
{
    const auto now = fileState(to);
    if (!now)
        return swapFailed(errno);
    if (!now->regular || !(now->id == expected))
        return swapFailed(EBUSY);
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0)
        return swapFailed(errno);
    // Whatever was at `to` is now at `from`, so looking there tells which file the exchange really
    // moved.
    const auto moved = fileState(from);
    if (!moved || !(moved->id == expected)) {
        // Something took the original's place between the check and the
        // exchange: it goes back where it was, and nothing is replaced.
        ::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
        syncFolderHolding(to);
        return swapFailed(EBUSY);
    }
    syncFolderHolding(to);
    return swapDone();
}

// No regular file is asked for here: lstat and unlink both act on a link itself, so a link with
// the expected identity is removed and its target is untouched.
SwapOutcome unlinkIfSame(const QByteArray& path, const FileIdentity& expected)
{
    const auto now = fileState(path);
    if (!now)
        return swapFailed(errno);
    if (!(now->id == expected))
        return swapFailed(EBUSY);
    if (::unlink(path.constData()) != 0)
        return swapFailed(errno);
    syncFolderHolding(path);
    return swapDone();
}

// Here `expected` describes the file at `from`, the one being moved.
SwapOutcome renameNoReplaceIfSame(const QByteArray& from, const QByteArray& to, const FileIdentity& expected)
{
    const auto now = fileState(from);
    if (!now)
        return swapFailed(errno);
    if (!now->regular || !(now->id == expected))
        return swapFailed(EBUSY);
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
        return swapFailed(errno);
    // The moved file is checked again under its new name. The way back also uses RENAME_NOREPLACE,
    // so a file created at `from` in the meantime is not overwritten.
    const auto moved = fileState(to);
    if (!moved || !(moved->id == expected)) {
        // Another file took the name between the check and the rename.
        ::syscall(SYS_renameat2, AT_FDCWD, to.constData(), AT_FDCWD, from.constData(), RENAME_NOREPLACE);
        return swapFailed(EBUSY);
    }
    syncFolderHolding(to);
    return swapDone();
}

bool writeNewFileDurably(const QByteArray& path, const QByteArray& bytes)
{
    // O_EXCL means an existing file makes the open fail, so the unlink below can only follow a
    // file this call created.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Keeps a sweep from removing the file while it is being written; the close below ends the
    // lock.
    lockNewWorkingCopy(fd);
    const bool ok = writeAll(fd, bytes.constData(), size_t(bytes.size())) && ::fsync(fd) == 0;
    // The close comes first in the condition so that it runs even after a failed write, and its
    // own error counts as a failure too.
    if (::close(fd) != 0 || !ok) {
        ::unlink(path.constData());
        return false;
    }
    return true;
}

// Keeps the target's inode, and with it its owner, mode and hard links, by rewriting the bytes in
// place. The target is emptied before copying starts, so `source` must be kept until this reports
// success.
SwapOutcome overwriteContents(const QByteArray& target, const QByteArray& source)
{
    const int in = openRegularNoFollow(source, O_RDONLY);
    if (in < 0)
        return swapFailed(errno);
    const int out = openRegularNoFollow(target, O_WRONLY);
    if (out < 0) {
        // Saved before the close, which may change errno; `code` below holds the copy's first
        // error for the same reason.
        const int code = errno;
        ::close(in);
        return swapFailed(code);
    }
    int code = 0;
    if (::ftruncate(out, 0) != 0) {
        code = errno;
    } else {
        std::vector<char> block(size_t(4) << 20);
        for (;;) {
            const ssize_t n = ::read(in, block.data(), block.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                code = errno;
                break;
            }
            if (n == 0)
                break;
            if (!writeAll(out, block.data(), size_t(n))) {
                code = errno;
                break;
            }
        }
        if (!code && ::fsync(out) != 0)
            code = errno;
    }
    ::close(out);
    ::close(in);
    return code ? swapFailed(code) : swapDone();
}

WorkingCopyLock::~WorkingCopyLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so its destructor closes nothing and the lock lives on in the new
// object.
WorkingCopyLock::WorkingCopyLock(WorkingCopyLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

WorkingCopyLock& WorkingCopyLock::operator=(WorkingCopyLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

// The lock lasts as long as the returned object. It comes back empty when the file can't be opened
// or is locked elsewhere.
WorkingCopyLock lockWorkingCopy(const QByteArray& path)
{
    WorkingCopyLock lock;
    const int fd = openRegularNoFollow(path, O_RDONLY);
    if (fd < 0)
        return lock;
    // Never waits: a lock held elsewhere means another process is on it
    // (a sweep about to remove it), so it isn't ours any more.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return lock;
    }
    lock.m_fd = fd;
    return lock;
}

void lockNewWorkingCopy(int fd)
{
    // A new file nobody else can have opened yet: this never waits.
    ::flock(fd, LOCK_EX | LOCK_NB);
}

// `isWorkingCopy` is given the bare name, without the folder. The count returned covers only files
// really removed.
int sweepLeftoverCopies(const QByteArray& folder, const std::function<bool(const QByteArray& name)>& isWorkingCopy)
{
    const int dirFd = openNoFollow(folder.toStdString(), O_RDONLY | O_DIRECTORY);
    if (dirFd < 0)
        return 0;
    // From here the stream owns dirFd and closedir closes it; only when this fails must it be
    // closed by hand.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    // Names are gathered before anything is removed, so the listing isn't changed while it is
    // being read.
    std::vector<QByteArray> names;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (isWorkingCopy(name))
            names.push_back(name);
    }
    int removed = 0;
    for (const QByteArray& name : names) {
        const int fd = keepIfRegular(::openat(::dirfd(dir), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // Ours to remove only while we hold its lock and the name still
        // leads to the file we locked.
        // Only the person's own files: a twin name on someone else's file
        // is not a copy we made.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_uid == ::geteuid() &&
            ::fstatat(::dirfd(dir), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
            ::unlinkat(::dirfd(dir), name.constData(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    // The added "/." makes syncFolderHolding pick the folder itself: "/a/b/." is cut to "/a/b",
    // where "/a/b" would give "/a".
    if (removed > 0)
        syncFolderHolding(folder + "/.");
    return removed;
}

}  // namespace korvane::platform
