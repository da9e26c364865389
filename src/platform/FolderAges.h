#pragma once
// The ages of what lies directly inside a folder, for keeping a folder free
// of old items. No symbolic link is followed anywhere: the folder is reached
// by the no-follow walk, entries are read relative to its descriptor, and a
// linked folder beneath is counted as one item, never entered.
#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::platform {

// What is at a path, not following a final link; nothing when unreadable.
struct PathKind {
    bool isDirectory = false;
    bool isLink = false;
};
std::optional<PathKind> pathKind(const QByteArray& path);
// The room a regular file takes on disk (allocated 512-byte blocks × 512),
// not following a final link; nothing for anything else or when unreadable.
std::optional<int64_t> regularFileAllocated(const QByteArray& path);
// The same for many paths, one answer per path in their order: the paths
// are grouped by folder and each folder walked to (no link followed) once,
// so thousands of recorded files in a few folders cost a look each.
std::vector<std::optional<int64_t>> regularFilesAllocated(const std::vector<QByteArray>& paths);

// One entry directly inside a folder. Times in milliseconds since 1970;
// nothing where the file system could not say.
struct AgedEntry {
    QByteArray name;
    bool isDirectory = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::optional<int64_t> modified;
    std::optional<int64_t> born;
};

// The folder's entries whose names do not begin with "." (hidden ones are
// never listed), in listing order; nothing when the folder cannot be listed.
std::optional<QList<AgedEntry>> listAgedEntries(const QByteArray& folder);

// The newest modification time beneath the folder `folder`/`name` (at every
// depth, hidden items included, links not entered), starting from `newest`:
// stops as soon as it reaches `cutoff` or later and answers that time;
// after `maxItems` items it stops and answers nothing (too many to judge).
// Items whose time cannot be read are skipped.
std::optional<int64_t> newestBeneath(const QByteArray& folder, const QByteArray& name, int64_t newest,
                                     int64_t cutoff, int maxItems);

}  // namespace korvane::platform
