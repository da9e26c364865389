// The tree-size bookkeeping that keeps a changed tree consistent, and the
// Trash measurement a finished scan asks for.
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"

#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace korvane {

void AppState::propagate(FileNode* from, int64_t dSize, int64_t dFiles)
{
    if (!from)
        return;
    if (!m_tree) {
        propagateLocked(from, dSize, dFiles);
        return;
    }
    std::unique_lock lock(m_tree->mutex());
    propagateLocked(from, dSize, dFiles);
}

void AppState::propagateLocked(FileNode* from, int64_t dSize, int64_t dFiles)
{
    for (FileNode* n = from; n; n = n->parent) {
        n->size += dSize;
        n->fileCount += dFiles;
        n->sortChildren();
        if (n == root())
            break;
    }
}

void AppState::measureTrash()
{
    auto scan = m_services.scanTrash;
    whenFinished(this, QtConcurrent::run([scan] { return scan(); }),
                 [this](std::optional<QList<TrashItem>> items) {
                     if (!items) {
                         trashItems.set({});
                         trashSize.set(std::nullopt);  // unknown
                         trashUnreadable.set(true);
                         return;
                     }
                     int64_t bytes = 0;
                     for (const TrashItem& item : *items)
                         bytes += item.node ? item.node->size : 0;
                     trashSize.set(TrashSize{bytes, int(items->size())});
                     trashItems.set(*items);
                     trashUnreadable.set(false);
                 });
}

}  // namespace korvane
