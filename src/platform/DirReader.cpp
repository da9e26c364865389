/*
 * Reads one folder level into entries with size, identity and mount, and answers single questions
 * about a path, such as its private size or file system. Two readers fill the same listing:
 * bulkRead uses getdents64 and statx and returns false when it cannot deliver, while fallbackRead
 * uses readdir and fstatat and gathers no extent facts. Names are packed into one string that
 * entries point into by offset and length, so text already in it must not move. One walk over the
 * extent map yields private size, clone key and the compressed flag.
 */
#include "platform/DirReader.h"

#include "platform/NoFollowWalk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif
#ifndef XFS_SUPER_MAGIC
#define XFS_SUPER_MAGIC 0x58465342
#endif
#ifndef BTRFS_SUPER_MAGIC
#define BTRFS_SUPER_MAGIC 0x9123683E
#endif

namespace korvane::platform {

namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr unsigned kStatxMask = STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS
                                | STATX_MTIME | STATX_MNT_ID;

// Mirrors the record the kernel writes for getdents64. Records vary in length, so `d_reclen` and
// not the struct's size leads to the next one.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// The returned mask says whether the kernel filled in a mount id; without one the device number
// takes its place. Use the result only to compare for equality.
uint64_t mountOf(const struct statx& sx)
{
    if (sx.stx_mask & STATX_MNT_ID)
        return sx.stx_mnt_id;
    return makedev(sx.stx_dev_major, sx.stx_dev_minor);
}

// Matches exactly "." and ".."; names such as ".a" or "..." are kept.
bool isDotOrDotDot(const char* n)
{
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

void fillFromStatx(DirEntry& e, const struct statx& sx)
{
    e.isDir = S_ISDIR(sx.stx_mode);
    e.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    e.mount = mountOf(sx);
    e.ino = sx.stx_ino;
    e.mtime = double(sx.stx_mtime.tv_sec);
    if (e.isDir) {
        // A folder's own blocks count towards its size as du counts them;
        // its link count is its subfolders, not hard links, so it stays 1.
        e.alloc = int64_t(sx.stx_blocks) * 512;
        e.length = 0;
        e.links = 1;
        // -1 stands for unknown and a clone key of 0 for none.
        e.privateSize = -1;
        e.cloneKey = 0;
    } else {
        // Blocks are counted in units of 512 bytes whatever the file system's block size, so 8
        // blocks are 4,096 bytes.
        e.alloc = int64_t(sx.stx_blocks) * 512;
        e.length = int64_t(sx.stx_size);
        e.links = sx.stx_nlink;
    }
}

void readExtents(int dirfd, const char* name, DirEntry& e)
{
    // O_NONBLOCK keeps the open from hanging should a pipe have taken the name since the stat. On
    // failure the entry keeps the values it had.
    int fd = ::openat(dirfd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    const ExtentFacts facts = extentFacts(fd, e.alloc);
    ::close(fd);
    if (!facts.ok)
        return;
    e.privateSize = facts.privateSize;
    e.cloneKey = facts.cloneKey;
}

}  // namespace

// The map gives only the shared bytes; the private part is what remains of `alloc`, which the
// caller takes from the file's block count.
ExtentFacts extentFacts(int fd, int64_t alloc)
{
    ExtentFacts facts;
    constexpr unsigned kExtents = 64;
    alignas(struct fiemap) char buf[sizeof(struct fiemap) + kExtents * sizeof(struct fiemap_extent)];
    auto* fm = reinterpret_cast<struct fiemap*>(buf);
    uint64_t start = 0;
    int64_t shared = 0;
    uint64_t firstPhysical = 0;
    bool first = true;
    // A cap of 4,096 rounds of 64 extents, 262,144 in all, ends the walk on a map that never
    // reports a last extent; the facts then cover what was seen.
    for (int rounds = 0; rounds < 4096; ++rounds) {
        std::memset(buf, 0, sizeof(buf));
        fm->fm_start = start;
        fm->fm_length = ~0ULL - start;
        fm->fm_extent_count = kExtents;
        // `ok` is still unset here, so callers ignore whatever earlier rounds put into the facts.
        if (::ioctl(fd, FS_IOC_FIEMAP, fm) != 0)
            return facts;
        if (fm->fm_mapped_extents == 0)
            break;
        bool last = false;
        for (unsigned i = 0; i < fm->fm_mapped_extents; ++i) {
            const struct fiemap_extent& x = fm->fm_extents[i];
            if (first) {
                firstPhysical = x.fe_physical;
                first = false;
            }
            if (x.fe_flags & FIEMAP_EXTENT_SHARED)
                shared += int64_t(x.fe_length);
            if (x.fe_flags & FIEMAP_EXTENT_ENCODED)
                facts.encoded = true;
            start = x.fe_logical + x.fe_length;
            if (x.fe_flags & FIEMAP_EXTENT_LAST)
                last = true;
        }
        if (last)
            break;
    }
    facts.ok = true;
    // With 1 MiB allocated and 256 KiB shared, 768 KiB are private. Extent lengths are logical, so
    // for compressed data the shared sum can exceed `alloc`; it is capped and the result is 0.
    facts.privateSize = std::max<int64_t>(0, alloc - std::min(shared, alloc));
    // Files whose maps begin at the same physical place get the same key. The top bit marks the
    // number as a clone key and keeps it from being 0.
    if (shared > 0 && firstPhysical > 0)
        facts.cloneKey = firstPhysical | (1ULL << 63);
    return facts;
}

namespace {
// The extent facts of the regular file at a path (final link not followed).
ExtentFacts extentFactsOfPath(const QByteArray& path)
{
    ExtentFacts facts;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return facts;
    struct stat st {};
    // Only a regular file is examined; for anything else the untouched facts are returned.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        facts = extentFacts(fd, int64_t(st.st_blocks) * 512);
    ::close(fd);
    return facts;
}
}  // namespace

// 0 means that everything is shared, -1 that it could not be found out.
int64_t privateSize(const QByteArray& path)
{
    const ExtentFacts facts = extentFactsOfPath(path);
    return facts.ok ? facts.privateSize : -1;
}

// An absolute path goes through openNoFollow; for a relative one only the last component is kept
// from being a link. The caller owns the descriptor.
int openDirectory(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return openNoFollow(path, O_RDONLY | O_DIRECTORY);
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void closeDirectory(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

int directoryOpenError(const std::string& path)
{
    const int fd = openDirectory(path);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// Judged by the file system's type alone, so a clone call can still fail after a yes.
bool supportsReflinks(int fd)
{
    struct statfs sfs {};
    if (::fstatfs(fd, &sfs) != 0)
        return false;
    return sfs.f_type == BTRFS_SUPER_MAGIC || sfs.f_type == XFS_SUPER_MAGIC;
}

// Collects all names first, stats them in inode order, then appends the entries in listing order.
// Entries are added only at the very end, so a false return leaves `out.entries` as it was.
bool bulkRead(int fd, DirListing& out, bool clones)
{
    // Left uninitialised: only the pages a listing fills are ever touched.
    thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    // Holds an offset and not a pointer, because the name string may move as it grows.
    struct Raw {
        uint64_t ino;
        uint32_t nameOffset;
        uint16_t nameLen;
    };
    thread_local std::vector<Raw> raws;
    // The vector outlives the call on its thread, so the previous folder's records must go.
    raws.clear();
    bool failed = false;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer.get(), kBufferSize);
        if (n == 0)
            break;
        if (n < 0) {
            failed = true;
            break;
        }
        for (long off = 0; off < n;) {
            const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer.get() + off);
            // Advanced before the checks below, so that skipping an entry still moves to the next
            // record.
            off += d->d_reclen;
            if (isDotOrDotDot(d->d_name))
                continue;
            const size_t len = std::strlen(d->d_name);
            // The length is stored in 16 bits.
            if (len == 0 || len > 0xFFFF)
                continue;
            raws.push_back({d->d_ino, uint32_t(out.names.size()), uint16_t(len)});
            out.names.append(d->d_name, len);
        }
    }
    // An error after some names were read keeps the partial listing; only one that yielded nothing
    // is reported.
    if (failed && raws.empty())
        return false;

    // stat in inode order, report in listing order.
    thread_local std::vector<uint32_t> order;
    order.resize(raws.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Inode order tends to follow the layout on disk, which saves seeks on a cold cache.
    std::sort(order.begin(), order.end(), [](uint32_t a, uint32_t b) { return raws[a].ino < raws[b].ino; });

    thread_local std::vector<DirEntry> slots;
    thread_local std::vector<char> okSlots;
    // Slots are addressed by listing position, so the sorted visits below still fill them in their
    // original places.
    slots.assign(raws.size(), DirEntry{});
    okSlots.assign(raws.size(), 0);
    std::string nameBuf;
    for (uint32_t idx : order) {
        const Raw& r = raws[idx];
        // Names lie in the string without terminators, so each is copied out for the system calls.
        nameBuf.assign(out.names.data() + r.nameOffset, r.nameLen);
        struct statx sx {};
        if (::statx(fd, nameBuf.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT,
                    kStatxMask, &sx) != 0) {
            // The kernel has no statx, so no entry could succeed. Names already appended stay
            // behind, but no entry refers to them.
            if (errno == ENOSYS)
                return false;
            continue;  // vanished or unreadable entry: left out
        }
        DirEntry& e = slots[idx];
        e.nameOffset = r.nameOffset;
        e.nameLen = r.nameLen;
        fillFromStatx(e, sx);
        // A file without allocated blocks has no extents worth an open.
        if (clones && S_ISREG(sx.stx_mode) && e.alloc > 0)
            readExtents(fd, nameBuf.c_str(), e);
        okSlots[idx] = 1;
    }
    out.entries.reserve(out.entries.size() + raws.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        if (okSlots[i])
            out.entries.push_back(slots[i]);
    }
    return true;
}

void fallbackRead(int fd, DirListing& out)
{
    // closedir closes the descriptor it was given, so a duplicate is handed over and `fd` stays
    // the caller's. Both share one read position, which an earlier bulkRead may have moved, hence
    // the rewind.
    const int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0)
        return;
    ::lseek(dup, 0, SEEK_SET);
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return;
    }
    while (struct dirent* d = ::readdir(dir)) {
        if (isDotOrDotDot(d->d_name))
            continue;
        const size_t len = std::strlen(d->d_name);
        if (len == 0 || len > 0xFFFF)
            continue;
        struct stat st {};
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        DirEntry e;
        e.nameOffset = uint32_t(out.names.size());
        e.nameLen = uint16_t(len);
        out.names.append(d->d_name, len);
        e.isDir = S_ISDIR(st.st_mode);
        e.dev = st.st_dev;
        // fstatat gives no mount id, so two mounts of the same device look alike here.
        e.mount = st.st_dev;
        e.ino = st.st_ino;
        e.mtime = double(st.st_mtim.tv_sec);
        e.alloc = int64_t(st.st_blocks) * 512;
        // A folder keeps the entry's default length and link count.
        if (!e.isDir) {
            e.length = int64_t(st.st_size);
            e.links = uint32_t(st.st_nlink);
        }
        out.entries.push_back(e);
    }
    ::closedir(dir);
}

// A final link is described itself, not its target. On failure `ok` stays unset and the other
// fields mean nothing.
PathStat statPath(const std::string& path)
{
    PathStat result;
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MTIME | STATX_MNT_ID | STATX_BLOCKS | STATX_SIZE | STATX_NLINK
                    | STATX_INO, &sx) != 0)
        return result;
    result.ok = true;
    result.regular = S_ISREG(sx.stx_mode);
    result.length = int64_t(sx.stx_size);
    result.links = sx.stx_nlink;
    result.alloc = int64_t(sx.stx_blocks) * 512;
    result.dev = uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    result.ino = sx.stx_ino;
    result.mount = mountOf(sx);
    result.mtime = double(sx.stx_mtime.tv_sec);
    return result;
}

namespace {
long dirFileSystemTypeOf(const QByteArray& path)
{
    // O_PATH needs no read permission on the file itself. Failure gives 0, which matches none of
    // the types compared below.
    const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct statfs sfs {};
    const long type = ::fstatfs(fd, &sfs) == 0 ? long(sfs.f_type) : 0;
    ::close(fd);
    return type;
}
}  // namespace

bool pathCompressesTransparently(const QByteArray& path)
{
    return dirFileSystemTypeOf(path) == long(BTRFS_SUPER_MAGIC);
}

bool pathOnFuse(const QByteArray& path)
{
    return dirFileSystemTypeOf(path) == 0x65735546L;  // FUSE_SUPER_MAGIC
}

// 1 when at least one extent is encoded, 0 when none is, -1 when the map could not be read.
int storedCompressed(const QByteArray& path)
{
    const ExtentFacts facts = extentFactsOfPath(path);
    return facts.ok ? (facts.encoded ? 1 : 0) : -1;
}

bool pathSupportsReflinks(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool yes = supportsReflinks(fd);
    ::close(fd);
    return yes;
}

}  // namespace korvane::platform
