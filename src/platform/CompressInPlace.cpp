/*
 * Rewrites single files through a compressed twin and supplies the calls that surround a batch of
 * such rewrites. A caller first takes a listing, which sweeps stale twins and notes folder dates,
 * then compresses the listed paths, and last puts the dates back, because creating, exchanging and
 * unlinking twins changes them. Within one file, control runs down a chain of checks that return
 * early; once the twin exists, each failure up to the exchange leaves through one lambda that
 * unlinks it. The extent map serves twice, to turn down files not worth the work and to measure
 * the gain.
 */
#include "platform/CompressInPlace.h"

#include "platform/CloneMerge.h"
#include "platform/DirReader.h"
#include "platform/FileDigest.h"
#include "platform/FileSwap.h"
#include "platform/NoFollowWalk.h"
#include "platform/SwapStatx.h"
#include "platform/UniqueFd.h"

#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace korvane::platform {

const char* const kCompressTwinPrefix = ".korvane-compress-";

namespace {

constexpr long kBtrfsMagic = 0x9123683E;
constexpr const char* kCompressionProperty = "btrfs.compression";
constexpr int64_t kCompressBlock = 4096;
constexpr int kCompressZlibLevel = 3;

// The error comes before the saving here, the reverse of the struct's field order, so the braces
// below swap them.
CompressFileResult compressOutcome(CompressFileResult::Status s, int err = 0, int64_t saved = 0)
{
    return {s, saved, err};
}

// Rounds up to whole blocks: 1 gives 4096, 4096 stays as it is, 4097 gives 8192 and 0 stays 0.
int64_t compressRoundUp(int64_t n)
{
    return (n + kCompressBlock - 1) / kCompressBlock * kCompressBlock;
}

struct CompressExtent {
    uint64_t logical = 0;
    uint64_t length = 0;
    uint32_t flags = 0;
};

// Every extent of an open file; false when the file system gives no map.
bool compressExtents(int fd, std::vector<CompressExtent>& out)
{
    out.clear();
    constexpr unsigned kBatch = 128;
    std::vector<char> buf(sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent));
    auto* fm = reinterpret_cast<struct fiemap*>(buf.data());
    uint64_t start = 0;
    for (;;) {
        // The kernel writes its answer into the same buffer, so the last round's extents and
        // counts are wiped before the header is filled again.
        std::memset(buf.data(), 0, buf.size());
        fm->fm_start = start;
        fm->fm_length = ~0ULL - start;
        // Dirty data is written out first; extents still waiting for allocation would not yet show
        // whether they are stored compressed.
        fm->fm_flags = FIEMAP_FLAG_SYNC;
        fm->fm_extent_count = kBatch;
        if (::ioctl(fd, FS_IOC_FIEMAP, fm) != 0)
            return false;
        // An empty file, or nothing left past `start`: what was collected so far is the whole map.
        if (fm->fm_mapped_extents == 0)
            return true;
        for (unsigned i = 0; i < fm->fm_mapped_extents; ++i) {
            const struct fiemap_extent& x = fm->fm_extents[i];
            out.push_back({x.fe_logical, x.fe_length, x.fe_flags});
            // The next batch begins right after the last extent seen, so a map of more than 128
            // extents is read in several rounds.
            start = x.fe_logical + x.fe_length;
            if (x.fe_flags & FIEMAP_EXTENT_LAST)
                return true;
        }
    }
}

// Bytes of [offset, offset + length) of the file deflated as btrfs's zlib
// would (level 3, without the size header Qt puts in front); -1 on a read error.
int64_t compressDeflated(int fd, uint64_t offset, uint64_t length)
{
    QByteArray piece(qsizetype(length), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < piece.size()) {
        const ssize_t n = ::pread(fd, piece.data() + got, size_t(piece.size() - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // An extent is block-aligned and can reach past the end of the file: for 5,000 bytes in an
        // 8,192-byte extent only 5,000 are read, and the unfilled rest is cut off below.
        if (n == 0)
            break;
        got += n;
    }
    piece.truncate(got);
    return std::max<qsizetype>(0, qCompress(piece, kCompressZlibLevel).size() - 4);
}

// Reads by offset, so the source's file position stays put, and writes at the target's position,
// which must be 0 at the start as it is in a new file. Holes arrive as written zeros.
bool compressCopyData(int from, int to)
{
    std::vector<char> buf(static_cast<size_t>(kDigestChunk));
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        ssize_t put = 0;
        while (put < n) {
            const ssize_t w = ::write(to, buf.data() + put, size_t(n - put));
            if (w < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as failure too, or the loop would never end; errno may
            // then be 0, which the caller turns into EIO.
            if (w <= 0)
                return false;
            put += w;
        }
        at += n;
    }
}

// Only ENOENT means free. Any other error counts as taken, and so does a dangling link, because
// links are not followed.
bool compressTwinSuffixFree(int dirFd, const QByteArray& name)
{
    struct stat st {};
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// Goes depth first and appends to one shared listing. A folder is recorded before its contents,
// the order restoreFolderDates relies on when it runs backwards.
void compressWalk(int dirFd, const QByteArray& path, uint64_t mount,
                  const std::function<bool(const QByteArray&)>& enterFolder,
                  const std::function<bool(const QByteArray&)>& listFile, CompressListing& out, int depth)
{
    // Each level keeps a descriptor open while it recurses, so the limit bounds both the stack and
    // the open files.
    if (depth > 256)
        return;
    // Opening "." again gives a separate read position, and a descriptor closedir may close while
    // `dirFd` stays usable.
    const int dup = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dup < 0)
        return;
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return;
    }
    // All names are taken and the stream closed before anything is removed or entered, so the
    // sweep cannot disturb the reading.
    std::vector<std::string> entries;
    while (struct dirent* d = ::readdir(dir)) {
        if (!std::strcmp(d->d_name, ".") || !std::strcmp(d->d_name, ".."))
            continue;
        entries.emplace_back(d->d_name);
    }
    ::closedir(dir);
    const size_t prefixLength = std::strlen(kCompressTwinPrefix);
    bool leftovers = false;
    for (const std::string& name : entries)
        leftovers = leftovers || name.compare(0, prefixLength, kCompressTwinPrefix) == 0;
    // A killed run's twins go now, before any worker starts here; a worker
    // never sweeps, since its neighbours' twins in the same folder are live.
    if (leftovers)
        removeLeftoverTwins(dirFd, kCompressTwinPrefix, kCompressTwinSuffix);
    for (const std::string& name : entries) {
        if (name.compare(0, prefixLength, kCompressTwinPrefix) == 0)
            continue;  // ours, never the person's file
        struct statx sx {};
        if (!swapStatx(dirFd, name.c_str(), 0, sx))
            continue;
        // The root is treated as an empty prefix, so its entries become "/a" and not "//a".
        const QByteArray entryPath = (path == "/" ? QByteArray() : path) + '/' + QByteArray::fromStdString(name);
        const QByteArray bare = QByteArray::fromStdString(name);
        if (S_ISDIR(sx.stx_mode)) {
            if (swapMountOf(sx) != mount || !enterFolder(bare))
                continue;
            UniqueFd sub(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub.ok())
                continue;
            struct statx opened {};
            // The name may have been given to another folder between the look and the open; a
            // different inode number is passed over.
            if (!swapStatx(sub.get(), "", AT_EMPTY_PATH, opened) || opened.stx_ino != sx.stx_ino)
                continue;
            // These dates were read before the recursion below sweeps and reads the folder, so
            // they are the ones from before this run touched it.
            out.folders.push_back({entryPath,
                                   {sx.stx_atime.tv_sec, long(sx.stx_atime.tv_nsec)},
                                   {sx.stx_mtime.tv_sec, long(sx.stx_mtime.tv_nsec)}});
            compressWalk(sub.get(), entryPath, mount, enterFolder, listFile, out, depth + 1);
        } else if (S_ISREG(sx.stx_mode) && listFile(bare)) {
            out.files.push_back(entryPath);
        }
    }
}

}  // namespace

bool compressesTransparently(int dirFd)
{
    struct statfs fs {};
    return ::fstatfs(dirFd, &fs) == 0 && long(fs.f_type) == kBtrfsMagic;
}

// Compressed extents have to be read and deflated again, so on a compressed file this costs about
// as much as compressing it.
int64_t storedSize(int fd)
{
    std::vector<CompressExtent> extents;
    if (!compressExtents(fd, extents))
        return -1;
    int64_t total = 0;
    for (const CompressExtent& x : extents) {
        if (x.flags & FIEMAP_EXTENT_ENCODED) {
            // btrfs compresses in pieces of at most 128 KiB, each stored on
            // its own; FIEMAP tells the pieces' logical ranges only.
            constexpr uint64_t kPiece = 128 * 1024;
            // Each piece is rounded by itself: an extent of 300 KiB is measured as 128, 128 and 44
            // KiB, and a piece that deflates to 5,000 bytes counts as 8,192.
            for (uint64_t at = 0; at < x.length; at += kPiece) {
                const int64_t d = compressDeflated(fd, x.logical + at, std::min(kPiece, x.length - at));
                if (d < 0)
                    return -1;
                total += compressRoundUp(d);
            }
        } else {
            total += compressRoundUp(int64_t(x.length));
        }
    }
    return total;
}

CompressFileResult compressFile(const QByteArray& path, const std::function<void(CompressStep)>& stepHook)
{
    using Status = CompressFileResult::Status;
    auto step = [&](CompressStep s) {
        if (stepHook)
            stepHook(s);
    };
    HeldParent parent = openParentNoFollow(path.toStdString());
    if (!parent.ok())
        return compressOutcome(Status::Failed, parent.error());
    // All later name lookups go through this descriptor, which `parent` owns, so renaming a folder
    // higher up cannot redirect them.
    const int dirFd = parent.fd();
    const QByteArray name = QByteArray::fromStdString(parent.name());
    if (!compressesTransparently(dirFd))
        return compressOutcome(Status::Unsupported, EOPNOTSUPP);

    // The reference for the whole run: owner, mode and times are copied from it, and the file is
    // compared with it again just before the exchange.
    struct statx before {};
    if (!swapStatx(dirFd, name.constData(), 0, before))
        return compressOutcome(Status::Failed, errno);
    if (!S_ISREG(before.stx_mode))
        return compressOutcome(Status::Changed);
    // The exchange replaces one name only; other hard links would keep the old data and its space
    // would not be freed.
    if (before.stx_nlink > 1 || int64_t(before.stx_size) < kCompressSmallFile)
        return compressOutcome(Status::NotWorth);

    UniqueFd original(openRegularForReadingAt(dirFd, name));
    if (!original.ok())
        return compressOutcome(Status::Failed, errno);
    // The look went by name and the open came later, so the descriptor is checked to be the very
    // file that was looked at.
    struct statx opened {};
    if (!swapStatx(original.get(), "", AT_EMPTY_PATH, opened) || !swapSameFile(opened, before))
        return compressOutcome(Status::Changed);
    // If the flags cannot be read, the work goes on. Immutable and append-only files cannot be
    // renamed, and btrfs does not compress data marked no-copy-on-write.
    int attrs = 0;
    if (::ioctl(original.get(), FS_IOC_GETFLAGS, &attrs) == 0
        && (attrs & (FS_IMMUTABLE_FL | FS_APPEND_FL | FS_NOCOW_FL)))
        return compressOutcome(Status::NotWorth);
    std::vector<CompressExtent> extents;
    if (!compressExtents(original.get(), extents))
        return compressOutcome(Status::NotWorth);
    int64_t sizeBefore = 0;
    for (const CompressExtent& x : extents) {
        // Compressed already, or sharing storage with a clone (copying it
        // would take more space, not less).
        if (x.flags & (FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_SHARED))
            return compressOutcome(Status::NotWorth);
        sizeBefore += compressRoundUp(int64_t(x.length));
    }
    // The saving can't exceed what is stored now, so with 4,096 bytes or less it could never pass
    // the minimum.
    if (sizeBefore <= kCompressMinimumGain)
        return compressOutcome(Status::NotWorth);
    // Writes by another program to the file being replaced would be lost.
    ignoreLeaseBreakSignal();
    // The kernel grants a read lease only while nobody has the file open for writing, and answers
    // EAGAIN otherwise. It belongs to this open file, so closing `original` on an early return
    // drops it.
    if (::fcntl(original.get(), F_SETLEASE, F_RDLCK) != 0)
        return errno == EAGAIN ? compressOutcome(Status::InUse) : compressOutcome(Status::Failed, errno);
    step(CompressStep::Checked);

    QByteArray twinName;
    for (int attempt = 0; attempt < 8 && twinName.isEmpty(); ++attempt) {
        // The first 8 characters of a UUID come before its first dash, so they are all hexadecimal
        // digits.
        const QByteArray candidate = kCompressTwinPrefix
                                     + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8).toLatin1();
        if (compressTwinSuffixFree(dirFd, candidate))
            twinName = candidate;
    }
    if (twinName.isEmpty())
        return compressOutcome(Status::Failed, EEXIST);
    // O_EXCL settles the race the free-name test leaves open. Mode 0600 keeps the copy private
    // until the real mode is set, and read access is needed for measuring and comparing.
    UniqueFd twin(::openat(dirFd, twinName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!twin.ok())
        return compressOutcome(Status::Failed, errno);
    lockNewWorkingCopy(twin.get());  // a sweep (here or in another process) leaves it alone
    step(CompressStep::TwinCreated);
    // Valid only while the twin's name still holds the twin. An errno passed in is read before the
    // unlink can overwrite it.
    auto fail = [&](Status s, int err = 0) {
        ::unlinkat(dirFd, twinName.constData(), 0);
        return compressOutcome(s, err);
    };

    if (::fsetxattr(twin.get(), kCompressionProperty, "zlib", 4, 0) != 0)
        return fail(Status::Unsupported, errno);
    if (!compressCopyData(original.get(), twin.get()))
        return fail(Status::Failed, errno ? errno : EIO);
    step(CompressStep::Copied);
    // btrfs compresses when data is written out, so this must finish before the property is
    // removed; pages still dirty by then would be stored plain.
    if (::fsync(twin.get()) != 0)
        return fail(Status::Failed, errno);
    // The extents stay compressed; what is written later is stored plain.
    ::fremovexattr(twin.get(), kCompressionProperty);
    step(CompressStep::Synced);

    // EPERM is let through, and the twin then keeps the ownership it was created with.
    if (::fchown(twin.get(), before.stx_uid, before.stx_gid) != 0 && errno != EPERM)
        return fail(Status::Failed, errno);
    // Must follow the change of owner, which can clear the set-user and set-group bits. The mask
    // drops the file type.
    if (::fchmod(twin.get(), before.stx_mode & 07777) != 0)
        return fail(Status::Failed, errno);
    if (const int err = copyExtendedAttributes(original.get(), twin.get()))
        return fail(Status::Failed, err);
    // Set once all data is written, since writing moves the modification time.
    const struct timespec times[2] = {{before.stx_atime.tv_sec, before.stx_atime.tv_nsec},
                                      {before.stx_mtime.tv_sec, before.stx_mtime.tv_nsec}};
    if (::futimens(twin.get(), times) != 0)
        return fail(Status::Failed, errno);
    if (::fsync(twin.get()) != 0)
        return fail(Status::Failed, errno);
    step(CompressStep::MetadataCopied);

    struct stat twinSt {};
    if (::fstat(twin.get(), &twinSt) != 0 || uint64_t(twinSt.st_size) != before.stx_size)
        return fail(Status::Failed, EIO);
    const int64_t sizeAfter = storedSize(twin.get());
    // The saving must be above the minimum: from 12,288 bytes a twin of 4,096 passes, while one of
    // 8,192 saves exactly 4,096 and is dropped.
    if (sizeAfter < 0 || sizeAfter >= sizeBefore - kCompressMinimumGain)
        return fail(Status::NotWorth);
    // Compared byte for byte, with no digest: a failed read is our failure,
    // never a sign the person's file changed.
    const std::optional<bool> same = sameBytesOfFiles(twin.get(), original.get());
    if (!same)
        return fail(Status::Failed, EIO);
    if (!*same)
        return fail(Status::Changed);
    step(CompressStep::Verified);

    // Last look: the same file, unchanged, and still nobody writing to it.
    struct statx now {};
    if (!swapStatx(dirFd, name.constData(), 0, now) || !swapSameFile(now, before))
        return fail(Status::Changed);
    // Once another program tries to open the file for writing, the lease is being broken and no
    // longer reads as F_RDLCK.
    if (::fcntl(original.get(), F_GETLEASE) != F_RDLCK)
        return fail(Status::InUse);
    if (::renameat2(dirFd, twinName.constData(), dirFd, name.constData(), RENAME_EXCHANGE) != 0)
        return fail(Status::Failed, errno);
    step(CompressStep::Exchanged);
    // From here the twin's name holds the old file, so it may be unlinked only after its inode
    // proves to be the one checked.
    struct statx swapped {};
    if (!swapStatx(dirFd, twinName.constData(), 0, swapped) || swapped.stx_ino != before.stx_ino) {
        // Something else took the name between the look and the swap: put it back.
        if (::renameat2(dirFd, twinName.constData(), dirFd, name.constData(), RENAME_EXCHANGE) == 0)
            return fail(Status::Changed);
        // The swap back failed, so the twin's name still holds someone else's file and nothing is
        // unlinked.
        return compressOutcome(Status::Changed);
    }
    ::unlinkat(dirFd, twinName.constData(), 0);
    step(CompressStep::OldRemoved);
    ::fsync(dirFd);
    ::fcntl(original.get(), F_SETLEASE, F_UNLCK);
    return compressOutcome(Status::Compressed, 0, sizeBefore - sizeAfter);
}

CompressListing listForCompression(const QByteArray& folder,
                                   const std::function<bool(const QByteArray& name)>& enterFolder,
                                   const std::function<bool(const QByteArray& name)>& listFile)
{
    CompressListing out;
    UniqueFd dir(openDirectory(folder.toStdString()));
    if (!dir.ok())
        return out;
    // Read before the walk, whose sweep may change the top folder's dates. Its mount is also the
    // boundary for everything below.
    struct statx sx {};
    if (!swapStatx(dir.get(), "", AT_EMPTY_PATH, sx))
        return out;
    out.folders.push_back(
        {folder, {sx.stx_atime.tv_sec, long(sx.stx_atime.tv_nsec)}, {sx.stx_mtime.tv_sec, long(sx.stx_mtime.tv_nsec)}});
    compressWalk(dir.get(), folder, swapMountOf(sx), enterFolder, listFile, out, 0);
    return out;
}

void restoreFolderDates(const CompressListing& listing)
{
    // With /a, /a/b and /a/c listed, the order is /a/c, /a/b, /a; a folder that no longer opens is
    // skipped.
    for (auto it = listing.folders.rbegin(); it != listing.folders.rend(); ++it) {
        UniqueFd dir(openDirectory(it->path.toStdString()));
        if (!dir.ok())
            continue;
        const struct timespec times[2] = {it->atime, it->mtime};
        ::futimens(dir.get(), times);
    }
}

}  // namespace korvane::platform
