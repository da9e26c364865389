#pragma once
// What the state holds of the duplicate search and folder compression: the
// groups found, the search's progress object, the look-alike comparison's
// progress and the folders worth compressing. The search and compression
// themselves belong to their feature; until they run the lists stay empty.
#include "model/scan/ScanTree.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <atomic>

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

// A cancelled flag that the main thread sets and a running search or
// compression reads from its worker threads.
class CancelFlag {
public:
    void setCancelled(bool v) { m_cancelled.store(v); }
    bool cancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

// The running duplicate search, as far as the state stops it.
class DuplicateSearch : public CancelFlag {};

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

// A running folder compression, as far as the state stops it.
class CompressProgress : public CancelFlag {};

}  // namespace korvane
