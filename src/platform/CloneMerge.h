#pragma once
// Replacing one file by a clone of another that holds the same bytes, so the
// two share their storage (FICLONE) while the replaced file keeps its name,
// owner, mode, extended attributes (ACLs included) and times. Built so that
// the file's path holds, at every instant, either its old bytes or the
// checked clone: the clone is prepared under a hidden name in the file's own
// folder (opened without following links), compared byte for byte with the
// file, synced, and swapped in with one exchanging rename that is undone when
// the swapped-out file is not the one that was checked.
// Blocking; any thread (the merge job runs it off the main thread).
#include "platform/FileSwap.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace korvane::platform {

// Boundaries between the steps of one merge (a test hook is told each one).
enum class MergeStep { Checked, TwinCreated, Cloned, Verified, MetadataCopied, Synced, Exchanged, OldRemoved };

struct CloneMergeResult {
    enum class Status {
        Merged,
        Changed,     // the file is not the one the scan saw (time, type or identity)
        NotSame,     // the copy could not be opened as a regular file, or the contents differ
        HardLinks,   // the file has other names: nothing would be freed
        InUse,       // another program has the file open for writing
        Failed,      // a system call failed: errorCode
    };
    Status status = Status::Failed;
    int errorCode = 0;
};

// The hidden name of a merge twin: ".korvane-merge-" and an upper-case UUID.
extern const char* const kMergeTwinPrefix;

// Told, on the thread that merges, of the hidden twin once it holds the
// checked clone, just before it takes the copy's place: its path and what
// it is (identity, length, modification time), so the merge's record names
// the very file a killed merge left. Returning false (that could not be
// recorded) stops the merge there and leaves the copy as it was.
using MergeTwinReady = std::function<bool(const QByteArray& twinPath, const FileState& twin)>;
// Tells `ready` of the twins of the merges this thread runs while it lives.
class MergeTwinWatch {
public:
    explicit MergeTwinWatch(MergeTwinReady ready);
    ~MergeTwinWatch();
    MergeTwinWatch(const MergeTwinWatch&) = delete;
    MergeTwinWatch& operator=(const MergeTwinWatch&) = delete;

private:
    MergeTwinReady m_ready;
    MergeTwinWatch* m_previous = nullptr;
    friend bool reportMergeTwin(const QByteArray& twinPath, const FileState& twin);
};

// Replaces the regular file at `copyPath` by a clone of `keeperPath`.
// `expectedMtime` is the copy's modification time as the scan recorded it
// (seconds since 1970); a file off by one second or more counts as changed.
CloneMergeResult mergeIntoClone(const QByteArray& keeperPath, const QByteArray& copyPath, double expectedMtime,
                                const std::function<void(MergeStep)>& stepHook = {});

// Removes, in the folder open at `dirFd`, the hidden twins that an earlier,
// killed run left: regular files owned by this user whose name is `prefix`
// followed by exactly `suffixLength` characters of 0-9, A-F and "-", and on
// which no live writer holds the working-copy lock (FileSwap.h). Nothing
// else is touched. Returns how many it removed.
int removeLeftoverTwins(int dirFd, const char* prefix, int suffixLength);

// Gives the file open at `toFd` exactly the extended attributes (ACLs
// included) of the one open at `fromFd`. 0, or the errno of the failure.
int copyExtendedAttributes(int fromFd, int toFd);

// A read lease (taken to learn that nobody writes to a file we replace)
// makes the kernel signal us when someone opens it for writing; we ask for
// the lease again instead, so the signal, fatal by default, is ignored.
void ignoreLeaseBreakSignal();

}  // namespace korvane::platform
