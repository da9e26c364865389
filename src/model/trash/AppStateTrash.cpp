// The tree-size bookkeeping that keeps a changed tree consistent, and the
// Trash measurement a finished scan asks for.
#include "model/state/AppState.h"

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
    // Listing the Trash comes with the Trash review; until then its size
    // stays unknown rather than guessed.
}

}  // namespace korvane
