#pragma once
// A walk over the regular files below a folder that never follows a link:
// each folder is opened relative to its parent's descriptor with
// O_NOFOLLOW | O_DIRECTORY, entries are checked with fstatat without
// following them, links and everything that is neither a folder nor a
// regular file are passed over. The caller decides which folders to enter
// (by name) and which files to report (by name), and can stop the walk.
// A folder that cannot be opened or read is skipped.
// Threads: any (blocking).
#include <QByteArray>
#include <cstdint>
#include <functional>

namespace korvane::platform {

struct WalkedFile {
    QByteArray path;  // exact bytes
    int64_t size = 0;
};

// `enter(name)`: whether to walk into a sub-folder; `want(name)`: whether a
// regular file is of interest (only those are stat'ed); `found(file)`:
// returns false to end the whole walk.
void walkRegularFiles(const QByteArray& root, const std::function<bool(const QByteArray& name)>& enter,
                      const std::function<bool(const QByteArray& name)>& want,
                      const std::function<bool(const WalkedFile& file)>& found);

}  // namespace korvane::platform
