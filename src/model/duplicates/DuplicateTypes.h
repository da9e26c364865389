#pragma once
// What the state holds of the duplicate search and folder compression: the
// groups found, the search's progress object, the look-alike comparison's
// progress and the folders worth compressing.
#include "model/duplicates/DuplicateGroup.h"
#include "model/duplicates/DuplicateSearch.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <atomic>

namespace korvane {

// A cancelled flag that the main thread sets and a running compression reads
// from its worker threads.
class CancelFlag {
public:
    void setCancelled(bool v) { m_cancelled.store(v); }
    bool cancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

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

// A running folder compression, as far as the state stops it.
class CompressProgress : public CancelFlag {};

}  // namespace korvane
