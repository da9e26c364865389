#pragma once
// What the state holds of the duplicate search and folder compression: the
// groups found, the search's progress object, the look-alike comparison's
// progress and the folders worth compressing. The search and compression
// themselves belong to their feature; until they run the lists stay empty.
#include "model/scan/ScanTree.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <mutex>

namespace korvane {

// A set of identical files.
struct DuplicateGroup {
    QUuid id = QUuid::createUuid();
    int64_t size = 0;  // one copy
    QList<FileNode*> files;
    FileNode* keep = nullptr;
    TreeHandle tree;
    int64_t reclaimable = 0;
    bool canClone = false;
    bool verified = false;
    bool operator==(const DuplicateGroup& o) const { return id == o.id; }
};

// Progress of the running duplicate search; one lock over its counters and
// cancelled flag (shared with the search's worker threads).
class DuplicateSearch {
public:
    void setCancelled(bool v)
    {
        std::lock_guard g(m_lock);
        m_cancelled = v;
    }
    bool cancelled() const
    {
        std::lock_guard g(m_lock);
        return m_cancelled;
    }

private:
    mutable std::mutex m_lock;
    int64_t m_hashed = 0;
    int64_t m_total = 0;
    bool m_cancelled = false;
};

struct DupComparing {
    int done = 0;
    int total = 0;
    QString status;
    bool stopping = false;
    bool operator==(const DupComparing&) const = default;
};

// A folder worth compressing.
struct CompressFolder {
    QUuid id = QUuid::createUuid();
    FileNode* node = nullptr;
    TreeHandle tree;
    int64_t compressible = 0;  // bytes compression can act on
    int64_t estimatedGain = 0;
    double lastChange = 0;
    bool operator==(const CompressFolder& o) const { return id == o.id; }
};

// Progress of a running folder compression; its cancelled flag is read by
// the compression off the main thread, so it is set under the lock.
class CompressProgress {
public:
    void setCancelled(bool v)
    {
        std::lock_guard g(m_lock);
        m_cancelled = v;
    }
    bool cancelled() const
    {
        std::lock_guard g(m_lock);
        return m_cancelled;
    }

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};

}  // namespace korvane
