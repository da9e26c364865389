#pragma once
// An advisory lock (flock) across Korvane's processes on one of its own
// record files, held on "<file>.lock" beside it for a read-merge-write: two
// windows, a background check-up and the automation mode may change the
// same record at the same moment. The lock file is opened without following
// a link; when it can't be (a link or something else planted there), the
// change goes on unlocked rather than being lost.
#include <QString>

namespace korvane::platform {

class FileLock {
public:
    // Blocks until the lock on `recordPath` + ".lock" is held.
    explicit FileLock(const QString& recordPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace korvane::platform
