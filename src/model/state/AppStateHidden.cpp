// The "Hidden space" entry that makes a volume's chart add up to what the
// volume reports as used, the locked folders a scan could not open, and
// reading those with the administrator password.
#include "model/state/AppState.h"

#include "model/state/FeatureState.h"
#include "model/state/FutureWatch.h"
#include "model/state/StateSettings.h"
#include "model/state/TreeEffect.h"
#include "model/trash/TrashState.h"

#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

namespace korvane {

namespace {
// Keeps a scanned tree's total in step with what the volume reports as used. After a scan,
// addHiddenSpace adds one synthetic folder for the bytes the scan did not find and splits it into
// named parts. When locked folders are later read as administrator, the results are grafted into
// the tree and absorbIntoHidden takes the same bytes back out of that folder. Folders that stay
// locked are remembered in the settings and dropped from the unreadable list. The adminScanning
// flag lets one such scan run at a time.
constexpr int64_t kPartMin = 50'000'000;  // a part is made only above this
const QString kHidden = QStringLiteral("Hidden space");

QString partName(const APFSVolumeInfo& v)
{
    // Only the first role decides the name; a volume without roles falls through to the last line
    // and is called by its own name.
    const QString role = v.roles.isEmpty() ? QString() : v.roles.first();
    if (role == QLatin1String("VM"))
        return QStringLiteral("Memory swap (VM)");
    if (role == QLatin1String("Preboot"))
        return QStringLiteral("System startup files");
    if (role == QLatin1String("Recovery"))
        return QStringLiteral("Recovery system");
    if (role == QLatin1String("Update"))
        return QStringLiteral("System update files");
    if (role == QLatin1String("Data") || role == QLatin1String("System"))
        return v.name;
    return QStringLiteral("Volume “") + v.name + QStringLiteral("”");
}

FileNode* hiddenNode(FileNode* root)
{
    for (FileNode* c : root->children()) {
        // The synthetic flag is checked as well as the name, so a real folder on disk called
        // "Hidden space" is not mistaken for this entry.
        if (c->isSynthetic() && c->name() == kHidden)
            return c;
    }
    return nullptr;
}

// Matches on a piece of the name because addHiddenSpace gives the remainder one of two names, and
// both contain "locked folders". Changing either text there means changing this search too.
FileNode* lockedPart(FileNode* hidden)
{
    for (FileNode* c : hidden->children()) {
        if (c->name().contains(QLatin1String("locked folders")))
            return c;
    }
    return nullptr;
}
}  // namespace

void AppState::addHiddenSpace(FileNode* scanRoot, const TreeHandle& tree, const VolumeInfo& volume,
                              const std::optional<DiskUsage>& usage)
{
    // Without detailed usage the figure comes from the volume: 500 GB total with 200 GB available
    // counts as 300 GB used, and never less than zero.
    const int64_t used = usage ? usage->totalUsed : std::max<int64_t>(0, volume.total - volume.available);
    const int64_t hiddenBytes = used - scanRoot->size;
    if (hiddenBytes <= kPartMin)
        return;

    std::unique_lock lock(tree->mutex());
    FileNode* hidden = tree->makeNode(kHidden, hiddenBytes, true, 0);
    hidden->setIsSynthetic(true);
    int64_t remainder = hiddenBytes;
    auto part = [&](const QString& name, int64_t size) {
        // A part of 50 MB or less gets no node of its own, but its bytes are still in the size of
        // the hidden folder, which was set from the full difference.
        if (size <= kPartMin)
            return;
        FileNode* p = tree->makeNode(name, size, false, 0);
        p->setIsSynthetic(true);
        tree->appendChild(hidden, p);
    };
    if (usage) {
        for (const APFSVolumeInfo& v : usage->neighbours) {
            // A neighbour larger than what is left is skipped whole, so the remainder cannot go
            // below zero. With 10 GB left and neighbours of 6, 5 and 3 GB, the first and third are
            // taken and 1 GB remains.
            if (remainder >= v.used) {
                part(partName(v), v.used);
                remainder -= v.used;
            }
        }
    }
    // The extra room the system would free for important data, capped by the remainder. With 60 GB
    // available, 80 GB for important use and 15 GB remaining, the part is 15 GB.
    const int64_t purgeable =
        std::min(remainder, std::max<int64_t>(0, volume.importantAvailable - volume.available));
    if (purgeable > kPartMin) {
        part(QStringLiteral("Purgeable space"), purgeable);
        remainder -= purgeable;
    }
    const QString restName = usage && usage->snapshots >= 1
                                 ? QStringLiteral("Snapshots (") + QString::number(usage->snapshots) +
                                       QStringLiteral(") & locked folders")
                                 : QStringLiteral("System data & locked folders");
    part(restName, remainder);
    hidden->sortChildren();
    tree->appendChild(scanRoot, hidden);
    // Raises the root to exactly the used figure: a scan of 300 GB on a volume using 340 GB gets
    // 40 GB hidden and ends at 340 GB.
    scanRoot->size += hiddenBytes;
    scanRoot->sortChildren();
}

QList<FileNode*> AppState::lockedFolders(FileNode* node)
{
    QList<FileNode*> out;
    if (!node)
        return out;
    // Depth first, children in stored order, without recursion (trees can be
    // thousands of levels deep).
    std::vector<FileNode*> stack{node};
    while (!stack.empty()) {
        FileNode* n = stack.back();
        stack.pop_back();
        // A locked folder is reported and not entered, so the result never holds a folder together
        // with one beneath it.
        if (n->isDirectory() && n->accessDenied()) {
            out.append(n);
            continue;
        }
        const auto kids = n->children();
        // Pushed in reverse because the stack hands back the last one first; this way the first
        // child is visited first.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if ((*it)->isDirectory() && !(*it)->isSynthetic())
                stack.push_back(*it);
        }
    }
    return out;
}

// Takes bytes that are now shown in real folders out of the hidden entry and the root, first from
// the locked-folders remainder. With 900 MB found and a remainder of 600 MB, the remainder drops
// to 0 and is removed, and the other 300 MB come from the parts in their sorted order.
void AppState::absorbIntoHidden(int64_t bytes)
{
    FileNode* r = root();
    if (bytes <= 0 || !r || !m_tree)
        return;
    std::unique_lock lock(m_tree->mutex());
    FileNode* hidden = hiddenNode(r);
    if (!hidden)
        return;
    int64_t left = bytes;
    if (FileNode* rest = lockedPart(hidden)) {
        const int64_t taken = std::min(left, rest->size);
        rest->size -= taken;
        hidden->size -= taken;
        r->size -= taken;
        left -= taken;
        if (rest->size < kPartMin)
            ScanTree::removeChild(hidden, rest);
    }
    // Bytes the remainder could not give (it was missing or too small) come
    // out of the rest of the hidden space, so the found folders never push
    // the root past what the volume reports as used.
    if (left > 0 && hidden->size > 0) {
        const int64_t taken = std::min(left, hidden->size);
        int64_t fromParts = taken;
        // Emptied parts are collected first and removed after the loop, so the child list does not
        // change while it is being walked.
        std::vector<FileNode*> drop;
        for (FileNode* part : hidden->children()) {
            if (fromParts <= 0)
                break;
            const int64_t t = std::min(fromParts, part->size);
            part->size -= t;
            fromParts -= t;
            if (part->size < kPartMin)
                drop.push_back(part);
        }
        for (FileNode* part : drop)
            ScanTree::removeChild(hidden, part);
        hidden->size -= taken;
        r->size -= taken;
    }
    hidden->sortChildren();
    r->sortChildren();
}

// Merges the paths into the stored list, keeping its order and adding each path once. Nothing is
// taken out here.
void AppState::rememberProtected(const QSet<QString>& paths)
{
    QStringList stored = StateSettings::loadStringList(QStringLiteral("adminProtectedFolders"));
    QSet<QString> have(stored.begin(), stored.end());
    for (const QString& p : paths) {
        if (!have.contains(p)) {
            stored.append(p);
            have.insert(p);
        }
    }
    StateSettings::saveStringList(QStringLiteral("adminProtectedFolders"), stored);
}

void AppState::scanLockedFoldersAsAdmin()
{
    if (adminScanning() || unreadable().isEmpty() || !m_tree)
        return;
    const QList<FileNode*> requested = unreadable();
    QStringList paths;
    // The entry at index i belongs to the node at index i in requested; applyAdminOutcome pairs
    // them by position.
    for (FileNode* n : requested)
        paths.append(n->path());
    adminScanning.set(true);
    // The function and the paths are copied into the worker, so it does not touch this object from
    // the other thread.
    auto scan = m_services.adminScan;
    TreeHandle tree = m_tree;
    whenFinished(this, QtConcurrent::run([scan, paths] { return scan(paths); }),
                 [this, requested, paths, tree](AdminScanOutcome outcome) {
                     // Nodes of a tree that a newer scan replaced are left alone.
                     if (tree != m_tree) {
                         // Cleared on this exit too, otherwise the check at the top would refuse
                         // every later scan.
                         adminScanning.set(false);
                         return;
                     }
                     applyAdminOutcome(requested, paths, outcome);
                 });
}

void AppState::applyAdminOutcome(const QList<FileNode*>& requested, const QStringList& paths,
                                 const AdminScanOutcome& outcome)
{
    if (!outcome.ok) {
        m_services.adminLog(QStringLiteral("failed: ") + outcome.failure);
        CleanResult failed;
        failed.errors = {outcome.failure};
        failed.changedDisk = true;
        trash().cleanResult.set(failed);
        adminScanning.set(false);
        return;
    }

    // The found nodes stay in the arena they were read into, which the
    // graft keeps with the tree they now belong to (a search or a clean that
    // holds the tree may be walking into them when the results are reset).
    int64_t found = 0;
    for (qsizetype i = 0; i < requested.size(); ++i) {
        FileNode* node = requested.at(i);
        FileNode* fresh = outcome.trees.value(paths.at(i), nullptr);
        // A node its own tree does not own is skipped, since holding that tree would not keep the
        // node alive.
        if (!fresh || !outcome.tree || !outcome.tree->owns(fresh))
            continue;
        // Measured before the graft, as growth only: a folder counted at 1 GB that turns out to
        // hold 3 GB adds 2 GB.
        found += fresh->size - node->size;
        apply(TreeEffect::grafted(node, fresh, outcome.tree));
    }
    absorbIntoHidden(found);

    QSet<QString> protectedPaths(outcome.errorPaths.begin(), outcome.errorPaths.end());
    const QSet<QString> asked(paths.begin(), paths.end());
    if (root()) {
        for (FileNode* locked : lockedFolders(root())) {
            // Walks from each folder still locked up to the root and keeps it if it is, or lies
            // beneath, one that was asked for. With "/a" asked, a locked "/a/b/c" counts; a locked
            // "/d" does not.
            for (const FileNode* n = locked; n; n = n->parent) {
                if (asked.contains(n->path())) {
                    protectedPaths.insert(locked->path());
                    break;
                }
            }
        }
    }
    // Has to come before the list is loaded again below, so that the folders just found protected
    // are skipped as well.
    rememberProtected(protectedPaths);
    if (root()) {
        const QStringList stored = StateSettings::loadStringList(QStringLiteral("adminProtectedFolders"));
        const QSet<QString> skip(stored.begin(), stored.end());
        QList<FileNode*> still;
        for (FileNode* n : lockedFolders(root())) {
            if (!skip.contains(n->path()))
                still.append(n);
        }
        unreadable.set(still);
    }
    protectedByMacOS.set(int(protectedPaths.size()));
    // The cached sunburst layout is keyed on this number, so raising it makes the next request
    // build a new one.
    treeVersion.set(treeVersion() + 1);

    CleanResult result;
    result.freed = std::max<int64_t>(0, found);
    // With three folders asked and one error path, the headline reads "found inside 2 locked
    // folders".
    const qsizetype opened = paths.size() - outcome.errorPaths.size();
    if (opened != 0 || found != 0)
        result.headline = QStringLiteral("found inside ") + QString::number(opened) + QStringLiteral(" locked folder") +
                          (opened == 1 ? QString() : QStringLiteral("s"));
    if (!protectedPaths.isEmpty()) {
        const qsizetype count = protectedPaths.size();
        result.note = QString::number(count) + QStringLiteral(" folder") +
                      (count == 1 ? QStringLiteral(" is") : QStringLiteral("s are")) +
                      QStringLiteral(" protected by the system itself, so not even an administrator can look inside. "
                                     "That space stays under Hidden space.");
    }
    // Found bytes were not freed: mark the result counted before showing it.
    countedResults.insert(result.id);
    trash().cleanResult.set(result);

    if (found >= 1 && aiAvailable())
        for (FeatureState* part : m_parts)
            part->aiCanReview();
    adminScanning.set(false);
}

}  // namespace korvane
