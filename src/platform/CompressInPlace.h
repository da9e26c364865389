#pragma once
// Compressing a file in place with btrfs's transparent compression, the one
// file system here that stores files compressed and reads them back as they
// were. A hidden twin is made next to the file (in the folder opened without
// following links), marked for zlib compression while still empty, filled
// with a plain read/write copy (a reflinking copy would share the old plain
// blocks), synced, given the file's owner, mode, extended attributes and
// times, compared byte for byte, and only then swapped in by one exchanging
// rename that is undone when the swapped-out file is not the checked one.
// So at every instant the file's path holds either the old bytes or the
// checked twin; a run that dies leaves at most a hidden twin, which the next
// listing of that folder (listForCompression) removes. Compressing a file
// never removes other twins: several files of one folder are compressed side
// by side, each with its own live twin. The compression mark is cleared
// before the swap: later edits of the file are stored plain.
//
// Elsewhere (ext4, XFS, tmpfs…) nothing is created and the file is reported
// as not compressible.
// Blocking; any thread; each call is independent.
#include <QByteArray>
#include <ctime>
#include <functional>
#include <vector>

namespace korvane::platform {

// The boundaries between the steps of compressing one file (a test hook is
// told each one).
enum class CompressStep { Checked, TwinCreated, Copied, Synced, MetadataCopied, Verified, Exchanged, OldRemoved };

// The hidden name of a compression twin: this prefix and 8 upper-case
// hexadecimal characters.
extern const char* const kCompressTwinPrefix;
constexpr int kCompressTwinSuffix = 8;
// Only a saving above this replaces the file.
constexpr int64_t kCompressMinimumGain = 4096;
constexpr int64_t kCompressSmallFile = 8192;

struct CompressFileResult {
    enum class Status {
        Compressed,     // replaced by the compressed twin: `saved` bytes
        NotWorth,       // left as it was: too small, no gain, compressed already, locked…
        Changed,        // the file changed while it was copied, or is not the one listed
        InUse,          // another program has it open for writing
        Unsupported,    // the file system cannot compress
        Failed,         // a system call failed: errorCode
    };
    Status status = Status::Failed;
    int64_t saved = 0;
    int errorCode = 0;
};

// Whether the folder open at `dirFd` lies on a file system that compresses
// transparently (btrfs).
bool compressesTransparently(int dirFd);

// Compresses the regular file at the absolute path `path`. The stored size
// before and after is measured from the extent map (allocated blocks do not
// shrink on btrfs): plain extents count their length rounded up to 4,096,
// compressed ones their bytes deflated (zlib level 3, as btrfs stores them)
// rounded up to 4,096.
CompressFileResult compressFile(const QByteArray& path, const std::function<void(CompressStep)>& stepHook = {});

// The estimated stored size of an open regular file (see above); -1 when the
// file system gives no extent map.
int64_t storedSize(int fd);

// The files below a folder to compress, and the folders' dates to put back
// afterwards. Reached by descriptors: no link is followed and no other mount
// is entered.
struct CompressListing {
    struct FolderDates {
        QByteArray path;
        struct timespec atime {};
        struct timespec mtime {};
    };
    std::vector<QByteArray> files;        // absolute paths, in the order met
    std::vector<FolderDates> folders;     // the folder itself first
};
// `enterFolder(name)` says whether a subfolder is walked (packages are not);
// `listFile(name)` whether a file is listed. Unreadable entries are passed over.
// Each folder is read once; the hidden twins a killed run left in it are
// removed then (and never listed), so call it before any compression below
// `folder` starts, never while one runs.
CompressListing listForCompression(const QByteArray& folder,
                                   const std::function<bool(const QByteArray& name)>& enterFolder,
                                   const std::function<bool(const QByteArray& name)>& listFile);
// Sets each folder's dates back, the last met first (the folder itself last).
void restoreFolderDates(const CompressListing& listing);

}  // namespace korvane::platform
