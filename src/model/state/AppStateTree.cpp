// Mirroring changes on disk in the scan tree, in one way: apply() carries
// out a declared effect (TreeEffect.h): taking a node out, making it
// smaller, freeing or emptying it, bringing it back, or grafting in a
// folder's rescan; sizes and file counts of every ancestor follow, and every
// list entry that pointed at a node that left is dropped. refresh() and
// pruneVanished() only find out the effect and apply it. Main thread only;
// shape changes hold the tree lock exclusively.
#include "model/state/AppState.h"
#include "model/state/FeatureState.h"
#include "model/state/FutureWatch.h"
#include "model/state/TreeEffect.h"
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

}  // namespace

void AppState::propagate(FileNode* from, int64_t dSize, int64_t dFiles)
{
    if (!from)
        return;
    auto lock = lockTree();
    propagateLocked(from, dSize, dFiles);
}

void AppState::propagateLocked(FileNode* from, int64_t dSize, int64_t dFiles)
{
    for (FileNode* n = from; n; n = n->parent) {
        n->size += dSize;
        n->fileCount += dFiles;
        if (m_batch)
            m_batch->unsorted.insert(n);  // once, when the batch is in
        else
            n->sortChildren();
    }
}

// The tree's shape or sizes changed: views read it again (once per batch).
void AppState::treeChanged()
{
    if (m_batch)
        m_batch->changed = true;
    else
        treeVersion.set(treeVersion() + 1);
}

FileNode* AppState::nodeForPath(const QString& path) const
{
    return node(path);
}

void AppState::apply(const TreeEffect& effect)
{
    FileNode* node = effect.node;
    if (!node)
        return;
    switch (effect.kind) {
    case TreeEffect::Kind::Remove:
        applyRemove(node);
        return;
    case TreeEffect::Kind::Resize:
        applyResize(node, effect.bytes, effect.newName);
        return;
    case TreeEffect::Kind::Free:
        if (node->isDirectory())
            applyEmpty(node);
        else
            applyFree(node);
        return;
    case TreeEffect::Kind::Empty:
        applyEmpty(node);
        return;
    case TreeEffect::Kind::Return:
        applyReturn(effect.parent, node);
        return;
    case TreeEffect::Kind::Replace:
        applyReplace(node, effect.fresh, effect.freshTree);
        return;
    case TreeEffect::Kind::Graft:
        applyGraft(node, effect.fresh, effect.freshTree);
        return;
    case TreeEffect::Kind::None:
        return;
    }
}

void AppState::apply(const QList<TreeEffect>& effects)
{
    if (m_batch) {  // a batch inside a batch joins it
        for (const TreeEffect& e : effects)
            apply(e);
        return;
    }
    m_batch.emplace();
    for (const TreeEffect& e : effects)
        apply(e);
    EffectBatch batch = std::move(*m_batch);
    m_batch.reset();
    if (!batch.unsorted.isEmpty()) {
        auto lock = lockTree();
        for (FileNode* n : std::as_const(batch.unsorted))
            n->sortChildren();
    }
    if (!batch.gone.isEmpty())
        forgetAll(batch.gone);
    else if (batch.changed)
        treeChanged();
}

// Holds the tree's lock exclusively while the shape changes (nothing when
// no tree is published yet).
std::unique_lock<std::shared_mutex> AppState::lockTree()
{
    return m_tree ? std::unique_lock(m_tree->mutex()) : std::unique_lock<std::shared_mutex>();
}

void AppState::applyRemove(FileNode* node)
{
    if (!node->parent)
        return;
    FileNode* parent = node->parent;
    const QString path = node->path();
    {
        auto lock = lockTree();
        while (ScanTree::removeChild(parent, node)) {
        }
        propagateLocked(parent, -node->size, -filesOf(node));
        node->parent = nullptr;
    }
    forget(node, true, parent, path);
}

void AppState::applyResize(FileNode* node, int64_t change, const std::optional<QByteArray>& newName)
{
    {
        // Background walks read names and sizes under the tree's lock.
        auto lock = lockTree();
        if (newName && m_tree)
            m_tree->setName(node, std::string_view(newName->constData(), size_t(newName->size())));
        node->size = std::max<int64_t>(0, node->size + change);
        propagateLocked(node->parent, change, 0);
    }
    treeChanged();
}

void AppState::applyFree(FileNode* node)
{
    {
        auto lock = lockTree();
        const int64_t before = node->size;
        node->size = 0;
        propagateLocked(node->parent, -before, 0);
    }
    forget(node, true, node->parent ? node->parent : node, std::nullopt);
}

void AppState::applyEmpty(FileNode* folder)
{
    const bool heldFocus = focusBelow(folder);
    const int64_t size = folder->size;
    const int64_t files = folder->fileCount;
    {
        auto lock = lockTree();
        for (FileNode* child : folder->children())
            child->parent = nullptr;
        if (m_tree)
            m_tree->setChildren(folder, {});
        folder->size = 0;
        folder->fileCount = 0;
        propagateLocked(folder->parent, -size, -files);
    }
    forget(folder, true, folder, std::nullopt, heldFocus);
}

void AppState::applyReturn(FileNode* parent, FileNode* node)
{
    if (!parent || node->parent || !m_tree)
        return;
    {
        auto lock = lockTree();
        m_tree->appendChild(parent, node);
        propagateLocked(parent, node->size, filesOf(node));
    }
    treeChanged();
}

void AppState::applyReplace(FileNode* folder, FileNode* fresh, const TreeHandle& freshTree)
{
    if (!fresh || !m_tree)
        return;
    const bool heldFocus = focusBelow(folder);
    takeFreshChildren(folder, fresh, freshTree);
    forget(folder, true, folder, std::nullopt, heldFocus);
}

void AppState::applyGraft(FileNode* folder, FileNode* fresh, const TreeHandle& freshTree)
{
    if (!fresh || !m_tree)
        return;
    // A locked folder was read with nothing inside; whatever it held leaves
    // the tree all the same, and it is no longer locked once read.
    takeFreshChildren(folder, fresh, freshTree);
    auto lock = lockTree();
    folder->setAccessDenied(fresh->accessDenied());
}

// The folder takes the children, size and file count of `fresh` (its old
// children leave the tree, its ancestors follow), and the arena of `fresh`
// is kept with the tree.
void AppState::takeFreshChildren(FileNode* folder, FileNode* fresh, const TreeHandle& freshTree)
{
    const int64_t dSize = fresh->size - folder->size;
    const int64_t dFiles = fresh->fileCount - folder->fileCount;
    {
        auto lock = lockTree();
        for (FileNode* child : folder->children())
            child->parent = nullptr;
        std::vector<FileNode*> kids(fresh->children().begin(), fresh->children().end());
        m_tree->setChildren(folder, kids);
        folder->size = fresh->size;
        folder->fileCount = fresh->fileCount;
        propagateLocked(folder->parent, dSize, dFiles);
    }
    keepGraftedArena(freshTree);
}

// The fresh nodes live in their scan's arena, kept as long as the tree they
// now belong to (once, when several folders come from one arena).
void AppState::keepGraftedArena(const TreeHandle& freshTree)
{
    if (!freshTree || (!m_grafted.empty() && m_grafted.back() == freshTree))
        return;
    m_grafted.push_back(freshTree);
    m_tree->keepAlive(freshTree);
}

bool AppState::focusBelow(const FileNode* folder) const
{
    for (const FileNode* n = focus() ? focus()->parent : nullptr; n; n = n->parent) {
        if (n == folder)
            return true;
    }
    return false;
}

void AppState::forget(FileNode* node, bool including, FileNode* focusFallback, const std::optional<QString>& path,
                      bool heldFocus)
{
    if (!node)
        return;
    ForgottenNode f{node, including, focusFallback, path.value_or(node->path()), heldFocus};
    if (m_batch)
        m_batch->gone.append(std::move(f));
    else
        forgetAll({f});
}

namespace {

// Whether `x` leaves with the forgotten nodes: it is one of them (when
// included), lies below one, or (a node of an older arena a list still
// holds) its path is or lies below one of their paths. The paths are only
// read when the nodes don't answer.
class ForgottenCover {
public:
    explicit ForgottenCover(const QList<ForgottenNode>& gone)
    {
        for (const ForgottenNode& f : gone) {
            m_below.insert(f.node);
            m_belowPaths.insert(f.path == QLatin1String("/") ? QString() : f.path);
            if (f.including) {
                m_nodes.insert(f.node);
                m_paths.insert(f.path);
            }
        }
    }
    bool operator()(const FileNode* x) const
    {
        if (!x)
            return false;
        if (m_nodes.contains(x))
            return true;
        for (const FileNode* n = x->parent; n; n = n->parent) {
            if (m_below.contains(n))
                return true;
        }
        const QString xp = x->path();
        if (m_paths.contains(xp))
            return true;
        // Every folder above, "" standing for the root folder.
        for (qsizetype i = xp.indexOf(QLatin1Char('/')); i >= 0; i = xp.indexOf(QLatin1Char('/'), i + 1)) {
            if (i + 1 < xp.size() && m_belowPaths.contains(QStringView(xp).left(i).toString()))
                return true;
        }
        return false;
    }

private:
    QSet<const FileNode*> m_nodes, m_below;
    QSet<QString> m_paths, m_belowPaths;
};

}  // namespace

void AppState::forgetAll(const QList<ForgottenNode>& gone)
{
    // A node held by a list may belong to an older arena; only read the
    // paths of nodes whose memory is still held by that list.
    const ForgottenCover covered(gone);
    for (FeatureState* part : m_parts)
        part->forget(std::cref(covered));

    // The focus moves up as each node leaves, in the order they left; a
    // focus left outside the tree by a folder emptied above it goes to that
    // folder, and one left outside another way to the first place still in it.
    for (const ForgottenNode& f : gone) {
        FileNode* now = focus();
        if (now && now != f.focusFallback && (ForgottenCover({f})(now) || (f.heldFocus && !now->parent)))
            focus.set(f.focusFallback);
    }
    if (FileNode* now = focus(); now && !now->parent && now != root()) {
        for (const ForgottenNode& f : gone) {
            if (f.focusFallback && isInTree(f.focusFallback)) {
                focus.set(f.focusFallback);
                break;
            }
        }
    }
    if (covered(hovered()))
        hovered.set(nullptr);
    treeVersion.set(treeVersion() + 1);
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
                     if (self->m_tree == held && held && fresh.node)
                         self->apply(TreeEffect::replaced(folder, fresh.node, fresh.tree));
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
            apply(TreeEffect::removal(n));
    }
    // Online-only files leave the shrink list on a disk scan where the file
    // system can tell; Linux file systems carry no such flag, so nothing
    // more happens here.
}

}  // namespace korvane
