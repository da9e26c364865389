#pragma once
// What the state holds of the duplicate search and folder compression: the
// groups found, the search's progress object, the look-alike comparison's
// progress, the folders worth compressing and one folder's compression
// progress.
#include "model/duplicates/DuplicateGroup.h"
#include "model/duplicates/DuplicateSearch.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <mutex>

namespace korvane {

struct DupComparing {
    int done = 0;
    int total = 0;
    QString status;
    bool stopping = false;
    bool operator==(const DupComparing&) const = default;
};

// A folder worth compressing: the bytes compression can still work on (the
// saving expected is 40 % of them) and the newest change of its files.
struct CompressFolder {
    QUuid id = QUuid::createUuid();
    FileNode* node = nullptr;
    TreeHandle tree;
    int64_t compressible = 0;
    double lastChanged = 0;  // seconds since 1970; 0 when no file counted
    int64_t expectedSaving() const { return int64_t(double(compressible) * 0.4); }
    bool operator==(const CompressFolder& o) const { return id == o.id; }
};

// Progress of compressing one folder, shared by the job (which polls it
// from the main thread and sets the stop request) and the compressing
// workers. Every field is read and written under the one lock.
class CompressProgress {
public:
    struct Counts {
        int done = 0;
        int total = 0;
        int64_t saved = 0;
    };
    Counts counts() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_counts;
    }
    void setTotal(int total)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_counts.total = total;
    }
    // One more file finished, with what it saved (0 when left as it was).
    void fileDone(int64_t saved)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_counts.done;
        m_counts.saved += saved;
    }
    void setCancelled(bool v)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_cancelled = v;
    }
    bool cancelled() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_cancelled;
    }

private:
    mutable std::mutex m_lock;
    Counts m_counts;
    bool m_cancelled = false;
};

}  // namespace korvane
