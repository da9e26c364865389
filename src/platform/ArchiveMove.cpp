/*
 * Moves an item by a plain rename where the kernel allows it, and otherwise by copy, sync, rename
 * and delete. moveItem holds both parent folders open and does its checks, the copy and the
 * renames relative to those descriptors, while removals go by path. The helpers report errno
 * values, which archiveFailure turns into the result given to the caller. The small functions at
 * the end answer questions about a path's file system that can be asked before a move.
 */
#include "platform/ArchiveMove.h"

#include "platform/NoFollowWalk.h"
#include "platform/PermanentDelete.h"
#include "platform/UniqueFd.h"

#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace korvane::platform {

namespace {

// When set, moveItem skips the direct rename and carries on as if it had answered EXDEV. Atomic
// because moves run on other threads than the one that sets it.
std::atomic<bool> g_forceCrossDevice{false};

// Two codes get their own wording, because the system's text for them would not tell a person what
// happened to the item. The code itself is kept, so callers can still test for it.
ArchiveMoveResult archiveFailure(int code)
{
    if (code == ESTALE)
        return {false, code, QStringLiteral("another item has taken its place since the scan, so it was left alone.")};
    if (code == ELOOP)
        return {false, code, QStringLiteral("a folder on its way is a link, so it was left alone.")};
    return {false, code, QString::fromLocal8Bit(strerror(code))};
}

// Works on the text alone: "/a/b" gives "/a", and "/a" gives "/". A trailing slash counts as a
// separator, so "/a/b/" gives "/a/b".
QByteArray archiveParent(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// A write may take fewer bytes than it was offered, so the loop goes on from where the last one
// ended. On false, errno still holds the reason for the caller.
bool archiveWriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Copies the entry `name` of folder `srcDir` to the new entry `name` of
// `dstDir`, relative to the descriptors: a link is copied as a link, a
// folder entry by entry, a file byte by byte (then synced). Anything else
// (devices, sockets, pipes) is refused rather than opened.
int archiveCopyAt(int srcDir, const char* srcName, int dstDir, const char* dstName,
                  const std::function<bool()>& step)
{
    // Asked before each entry and again after each block of a file, so a single large file can be
    // stopped midway too.
    if (step && !step())
        return ECANCELED;
    struct stat st {};
    if (fstatat(srcDir, srcName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISLNK(st.st_mode)) {
        // Some file systems report size 0 for a link, hence the 255. The extra byte is for the
        // terminator, which readlinkat doesn't write: an 11-byte target gets a 12-byte buffer.
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlinkat(srcDir, srcName, buf.data(), buf.size() - 1);
        if (n < 0)
            return errno;
        buf[size_t(n)] = 0;
        return symlinkat(buf.data(), dstDir, dstName) == 0 ? 0 : errno;
    }
    if (S_ISDIR(st.st_mode)) {
        // Ours alone and writable while it is being filled; the source's own mode, which may
        // forbid writing, is put on after the entries are in.
        if (mkdirat(dstDir, dstName, 0700) != 0)
            return errno;
        UniqueFd src(openat(srcDir, srcName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        UniqueFd dst(openat(dstDir, dstName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!src.ok() || !dst.ok())
            return errno ? errno : EIO;
        // closedir closes the descriptor it was given, so the listing gets a duplicate and src
        // stays open for reaching the entries.
        const int listFd = dup(src.get());
        DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return errno;
        }
        int result = 0;
        while (dirent* e = readdir(dir)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
                continue;
            result = archiveCopyAt(src.get(), e->d_name, dst.get(), e->d_name, step);
            if (result != 0)
                break;
        }
        closedir(dir);
        if (result == 0) {
            // Last, because adding entries changes the folder's modification time, and a mode such
            // as 0555 would have kept an ordinary user from adding them.
            fchmod(dst.get(), st.st_mode & 07777);
            const timespec times[2] = {st.st_atim, st.st_mtim};
            futimens(dst.get(), times);
            fsync(dst.get());
        }
        return result;
    }
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    // Should a pipe take the name after the check above, O_NONBLOCK keeps this open from waiting
    // for a writer.
    UniqueFd in(openat(srcDir, srcName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!in.ok())
        return errno;
    UniqueFd out(openat(dstDir, dstName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok())
        return errno;
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.get(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        if (!archiveWriteAll(out.get(), buf.data(), size_t(n)))
            return errno;
        if (step && !step())
            return ECANCELED;
    }
    // After the last write, which would otherwise move the modification time again. The sync
    // decides the result, since a disk error may show up only there.
    fchmod(out.get(), st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out.get(), times);
    return fsync(out.get()) == 0 ? 0 : errno;
}

// The kernel checks the target and renames in one step, so nothing can slip in between; a taken
// name gives -1 with errno EEXIST.
int archiveRenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to)
{
    return int(syscall(SYS_renameat2, fromDir, from, toDir, to, RENAME_NOREPLACE));
}

}  // namespace

void setForceCrossDeviceForTesting(bool force)
{
    g_forceCrossDevice = force;
}

ArchiveMoveResult makeFolders(const QByteArray& path)
{
    if (path.isEmpty() || path[0] != '/')
        return archiveFailure(EINVAL);
    QByteArray sofar;
    // "/a//b/" splits into empty parts as well; with those skipped, the folders made are "/a" and
    // then "/a/b".
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty())
            continue;
        sofar += '/' + part;
        if (mkdir(sofar.constData(), 0755) == 0)
            continue;
        // EEXIST says merely that the name is in use; the check below finds out whether a folder
        // has it.
        if (errno != EEXIST)
            return archiveFailure(errno);
        struct stat st {};
        // A link in the way is refused, not followed.
        if (lstat(sofar.constData(), &st) != 0)
            return archiveFailure(errno);
        if (!S_ISDIR(st.st_mode))
            return archiveFailure(ENOTDIR);
    }
    return {true, 0, {}};
}

ArchiveMoveResult moveItem(const QByteArray& from, const QByteArray& to, const std::function<bool()>& copyStep)
{
    return moveItem(from, ItemIdentity{}, to, copyStep);
}

ArchiveMoveResult moveItem(const QByteArray& from, const ItemIdentity& expected, const QByteArray& to,
                           const std::function<bool()>& copyStep)
{
    // Both ends are reached by the no-follow walk, and the item must be the
    // one the scan saw.
    const HeldParent src = openParentNoFollow(from.toStdString());
    if (!src.ok())
        return archiveFailure(src.error() ? src.error() : ENOENT);
    int same = 0;
    if (!isSameItem(src.fd(), src.name(), expected, &same))
        return archiveFailure(same);
    // Kept as the reference for two later checks, after the rename and before the source is
    // removed, so a swap is noticed even when the caller had no identity to give.
    struct stat item {};
    if (fstatat(src.fd(), src.name().c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return archiveFailure(errno);
    const HeldParent dst = openParentNoFollow(to.toStdString());
    if (!dst.ok())
        return archiveFailure(dst.error() ? dst.error() : ENOENT);
    const char* srcName = src.name().c_str();
    const char* dstName = dst.name().c_str();
    if (!g_forceCrossDevice.load()) {
        if (archiveRenameNoReplaceAt(src.fd(), srcName, dst.fd(), dstName) == 0) {
            // What moved must be what was checked; anything that took its
            // place in between goes back.
            struct stat moved {};
            if (fstatat(dst.fd(), dstName, &moved, AT_SYMLINK_NOFOLLOW) != 0 || moved.st_dev != item.st_dev
                || moved.st_ino != item.st_ino) {
                archiveRenameNoReplaceAt(dst.fd(), dstName, src.fd(), srcName);
                return archiveFailure(ESTALE);
            }
            return {true, 0, {}};
        }
        // Any other error, a taken target included, ends the move here, before anything is copied.
        if (errno != EXDEV)
            return archiveFailure(errno);
    }
    // A taken target fails before any byte is copied (the final rename
    // checks again, so a target made meanwhile is never replaced either).
    struct stat taken {};
    if (fstatat(dst.fd(), dstName, &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return archiveFailure(EEXIST);
    // Across file systems: copy beside the target under a hidden name, so a
    // half-made copy never stands at the target's name.
    const QByteArray temp = ".korvane-move-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // The same place as temp within dst, spelled as a path because removeTree takes one.
    const std::string tempPath = archiveParent(to).toStdString() + '/' + temp.toStdString();
    const int copied = archiveCopyAt(src.fd(), srcName, dst.fd(), temp.constData(), copyStep);
    if (copied != 0) {
        removeTree(tempPath);
        return archiveFailure(copied);
    }
    // The finished copy's hidden name reaches the disk before the rename, and the second sync
    // below puts its final name there before the source goes; a power cut in between then can't
    // cost both.
    fsync(dst.fd());
    if (archiveRenameNoReplaceAt(dst.fd(), temp.constData(), dst.fd(), dstName) != 0) {
        // Saved first, since the cleanup may overwrite errno.
        const int code = errno;
        removeTree(tempPath);
        return archiveFailure(code);
    }
    fsync(dst.fd());
    // The copy stands; the source goes as itself (links are not followed),
    // and only while it is still the item that was copied.
    if (!isSameItem(src.fd(), src.name(), {uint64_t(item.st_dev), uint64_t(item.st_ino)}, &same)) {
        // The source's name now holds something else or nothing, so the copy is withdrawn and
        // whatever is at the source stays.
        removeTree(to.toStdString());
        return archiveFailure(same);
    }
    removeTree(from.toStdString());
    return {true, 0, {}};
}

bool makeLink(const QByteArray& linkPath, const QByteArray& target)
{
    // The target is stored as given and need not exist; a relative one is read from the link's own
    // folder.
    return symlink(target.constData(), linkPath.constData()) == 0;
}

std::optional<int64_t> availableBytes(const QByteArray& path)
{
    struct statvfs s {};
    if (statvfs(path.constData(), &s) != 0)
        return std::nullopt;
    // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000
    // blocks of 4096 bytes are 4096000 bytes. Widened before multiplying.
    return int64_t(s.f_bavail) * int64_t(s.f_frsize);
}

QString fileSystemOf(const QByteArray& path)
{
    // Follows a final link, so a link to a folder on another disk answers with that disk.
    struct stat s {};
    if (stat(path.constData(), &s) != 0)
        return {};
    return QString::number(major(s.st_dev)) + QLatin1Char(':') + QString::number(minor(s.st_dev));
}

bool writableFolder(const QByteArray& path)
{
    // Making an entry needs both write and search permission. AT_EACCESS asks for the effective
    // user, the one file creation is judged by.
    return faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool isMountPoint(const QByteArray& path)
{
    struct stat self {};
    struct stat parent {};
    if (lstat(path.constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    if (path == "/")
        return true;
    if (stat(archiveParent(path).constData(), &parent) != 0)
        return false;
    // A folder on device 8:17 under a parent on 8:1 is a mount. Equal device and inode mean that
    // folder and parent are one directory, as when a parent is bind-mounted onto its child.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

}  // namespace korvane::platform
