// Mirroring changes on disk in the scan tree: taking a node out, carrying
// size and file-count changes up to every ancestor, emptying or rescanning a
// folder in place, and dropping every list entry that pointed at a node
// that left. Main thread only; shape changes hold the tree lock exclusively.
#include "model/state/AppState.h"
#include "model/state/FeatureState.h"
#include "model/state/FutureWatch.h"
#include "model/trash/TrashState.h"
#include "platform/DirReader.h"
#include "platform/FileStatus.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace korvane {

namespace {

int64_t filesOf(const FileNode* node)
{
    return node->isDirectory() ? node->fileCount : 1;
}

bool hasAncestor(const FileNode* node, const FileNode* ancestor)
{
    for (const FileNode* n = node ? node->parent : nullptr; n; n = n->parent) {
        if (n == ancestor)
            return true;
    }
    return false;
}

}  // namespace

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
    }
}

FileNode* AppState::nodeForPath(const QString& path) const
{
    return node(path);
}

void AppState::remove(FileNode* node)
{
    if (!node || !node->parent)
        return;
    FileNode* parent = node->parent;
    const QString path = node->path();
    {
        std::unique_lock<std::shared_mutex> lock;
        if (m_tree)
            lock = std::unique_lock(m_tree->mutex());
        while (ScanTree::removeChild(parent, node)) {
        }
        propagateLocked(parent, -node->size, -filesOf(node));
        node->parent = nullptr;
    }
    forget(node, true, parent, path);
    treeVersion.set(treeVersion() + 1);
}

void AppState::forget(FileNode* node, bool including, FileNode* focusFallback, const std::optional<QString>& path)
{
    if (!node)
        return;
    const QString p = path.value_or(node->path());
    const QString prefix = p == QLatin1String("/") ? p : p + QLatin1Char('/');
    // A node held by a list may belong to an older arena; only read the
    // paths of nodes whose memory is still held by that list.
    auto covered = [&](const FileNode* x) {
        if (!x)
            return false;
        if (including && x == node)
            return true;
        if (hasAncestor(x, node))
            return true;
        const QString xp = x->path();
        return (including && xp == p) || xp.startsWith(prefix);
    };

    for (FeatureState* part : m_parts)
        part->forget(covered);

    QList<FileNode*> kept;
    for (FileNode* n : collector()) {
        if (!covered(n))
            kept.append(n);
    }
    collector.set(kept);

    if (FileNode* f = focus(); f && f != focusFallback) {
        if (covered(f) || (!f->parent && f != root()))
            focus.set(focusFallback);
    }
    if (covered(hovered()))
        hovered.set(nullptr);
    treeVersion.set(treeVersion() + 1);
}

void AppState::markShrunk(FileNode* node, int64_t saved, const QByteArray& newName)
{
    if (!node)
        return;
    // Background walks read names and sizes under the tree's lock.
    if (m_tree) {
        std::unique_lock lock(m_tree->mutex());
        m_tree->setName(node, std::string_view(newName.constData(), size_t(newName.size())));
        node->size = std::max<int64_t>(0, node->size - saved);
    } else {
        node->size = std::max<int64_t>(0, node->size - saved);
    }
    propagate(node->parent, -saved, 0);
    treeVersion.set(treeVersion() + 1);
}

void AppState::reattach(FileNode* parent, FileNode* node)
{
    if (!parent || !node || node->parent)
        return;
    {
        std::unique_lock lock(m_tree->mutex());
        m_tree->appendChild(parent, node);
        propagateLocked(parent, node->size, filesOf(node));
    }
    treeVersion.set(treeVersion() + 1);
}

void AppState::markFreed(FileNode* node)
{
    if (!node)
        return;
    if (node->isDirectory()) {
        empty(node);
        return;
    }
    const int64_t before = node->size;
    node->size = 0;
    propagate(node->parent, -before, 0);
    forget(node, true, node->parent ? node->parent : node, std::nullopt);
}

void AppState::empty(FileNode* folder)
{
    if (!folder)
        return;
    const int64_t size = folder->size;
    const int64_t files = folder->fileCount;
    {
        std::unique_lock<std::shared_mutex> lock;
        if (m_tree)
            lock = std::unique_lock(m_tree->mutex());
        for (FileNode* child : folder->children())
            child->parent = nullptr;
        if (m_tree)
            m_tree->setChildren(folder, {});
        folder->size = 0;
        folder->fileCount = 0;
        propagateLocked(folder->parent, -size, -files);
    }
    forget(folder, true, folder, std::nullopt);
}

void AppState::refresh(FileNode* folder, std::function<void()> done)
{
    if (!folder) {
        if (done)
            done();
        return;
    }
    const QByteArray path = folder->pathBytes();
    QSet<uint64_t> devices;
    if (const platform::PathStat st = platform::statPath(path.toStdString()); st.ok)
        devices.insert(st.mount);
    TreeHandle held = m_tree;
    QPointer<AppState> self(this);
    struct Fresh {
        TreeHandle tree;
        FileNode* node = nullptr;
    };
    whenFinished(this,
                 QtConcurrent::run([path, devices] {
                     // Staying on the folder's own mount; an unreadable folder
                     // gets an empty device set and so enters nothing.
                     auto scanner = std::make_shared<DiskScanner>(devices, QSet<QString>(), false);
                     Fresh f;
                     f.node = scanner->scan(path);
                     f.tree = scanner->tree();
                     return f;
                 }),
                 [self, folder, held, done](Fresh fresh) {
                     if (!self)
                         return;
                     if (self->m_tree == held && held && fresh.node) {
                         const int64_t dSize = fresh.node->size - folder->size;
                         const int64_t dFiles = fresh.node->fileCount - folder->fileCount;
                         {
                             std::unique_lock lock(held->mutex());
                             for (FileNode* child : folder->children())
                                 child->parent = nullptr;
                             std::vector<FileNode*> kids(fresh.node->children().begin(),
                                                         fresh.node->children().end());
                             held->setChildren(folder, kids);
                             folder->size = fresh.node->size;
                             folder->fileCount = fresh.node->fileCount;
                             self->propagateLocked(folder->parent, dSize, dFiles);
                         }
                         // The fresh nodes live in the rescan's arena, kept
                         // as long as the tree they now belong to.
                         self->m_grafted.push_back(fresh.tree);
                         held->keepAlive(fresh.tree);
                         self->forget(folder, true, folder, std::nullopt);
                     }
                     if (done)
                         done();
                 });
}

void AppState::pruneVanished()
{
    FileNode* r = root();
    if (!r || trash().cleaning() || !runningJobs().isEmpty())
        return;
    QList<FileNode*> candidates;
    candidates.append(collector());
    for (const FeatureState* part : m_parts)
        part->heldNodes(candidates);

    QSet<FileNode*> seen;
    for (FileNode* n : std::as_const(candidates)) {
        if (!n || seen.contains(n))
            continue;
        seen.insert(n);
        if (!isInTree(n) || n->isSynthetic())
            continue;
        if (platform::vanishedNoFollow(n->pathBytes()))
            remove(n);
    }
    // Online-only files leave the shrink list on a disk scan where the file
    // system can tell; Linux file systems carry no such flag, so nothing
    // more happens here.
}

}  // namespace korvane
