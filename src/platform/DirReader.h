#pragma once
// Directory listing for the scanner: getdents64 + statx relative to the
// folder's descriptor (entries stat'ed in inode order so spinning disks seek
// less, reported in listing order), FIEMAP clone accounting on file systems
// with reflinks, and a readdir + fstatat fallback. The scanner sees only the
// plain structs below; no system header leaks out of this file.
#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::platform {

struct DirEntry {
    uint32_t nameOffset = 0;  // into DirListing::names
    uint16_t nameLen = 0;
    bool isDir = false;
    uint64_t dev = 0;      // st_dev, first half of the hard-link and clone keys
    uint64_t mount = 0;    // mount identity (mount id, else st_dev) for the device test
    uint64_t ino = 0;
    double mtime = 0;      // whole seconds
    int64_t alloc = 0;     // allocated bytes (folders: their own blocks)
    uint32_t links = 1;
    int64_t length = 0;    // logical length
    int64_t privateSize = -1;  // bytes shared with no clone; -1 when unknown
    uint64_t cloneKey = 0;     // first extent's physical offset | 1<<63; 0 when none
};

struct DirListing {
    std::vector<DirEntry> entries;
    std::string names;  // every entry's name bytes, back to back
};

// Opens a folder read-only, following no symbolic link anywhere on an
// absolute path (the no-follow walk, NoFollowWalk.h): a folder swapped for a
// link mid-scan is not entered. Paths longer than the system limit are
// opened piece by piece. Returns -1 on failure.
int openDirectory(const std::string& path);
void closeDirectory(int fd);
// Whether a scan can list the folder at `path` (opened as openDirectory
// opens it, then closed): 0 when it can, else the error number.
int directoryOpenError(const std::string& path);

// Fast listing. `clones`: compute private size and clone key for regular
// files where the file system shares extents. Returns false when the listing
// failed before yielding any entry (the caller then uses fallbackRead).
bool bulkRead(int fd, DirListing& out, bool clones);
// readdir + fstatat; no clone information.
void fallbackRead(int fd, DirListing& out);

// Whether files of the file system holding `fd` can share extents (btrfs, XFS).
bool supportsReflinks(int fd);
// The same for the entry at a path (a final link is not followed; false when
// the entry cannot be reached).
bool pathSupportsReflinks(const QByteArray& path);

// What the extent map of an open regular file says: the bytes it shares with
// no clone (its allocated bytes less every extent marked shared), a clone key
// (first extent's physical offset with the top bit set, 0 when nothing is
// shared) and whether any extent is stored encoded (compressed). `ok` false
// when the file system gives no extent map.
struct ExtentFacts {
    bool ok = false;
    int64_t privateSize = 0;
    uint64_t cloneKey = 0;
    bool encoded = false;
};
ExtentFacts extentFacts(int fd, int64_t alloc);
// Whether the file system holding a path compresses files transparently
// (btrfs), and whether it is a FUSE mount (where cloud clients sync).
bool pathCompressesTransparently(const QByteArray& path);
bool pathOnFuse(const QByteArray& path);
// Whether the regular file at a path has extents stored compressed: 1 yes,
// 0 no, -1 when it is not a regular file or gives no extent map.
int storedCompressed(const QByteArray& path);
// Private size of the regular file at a path (final link not followed);
// -1 when it is not a regular file or the file system does not say.
int64_t privateSize(const QByteArray& path);

struct PathStat {
    bool ok = false;
    uint64_t mount = 0;
    double mtime = 0;
    int64_t alloc = 0;  // allocated bytes of the entry itself
    bool regular = false;
    int64_t length = 0;  // logical length in bytes
    uint32_t links = 0;
    uint64_t dev = 0;  // st_dev
    uint64_t ino = 0;
};
// lstat-like: mount identity and mtime of a path, not following a final link.
PathStat statPath(const std::string& path);

}  // namespace korvane::platform
