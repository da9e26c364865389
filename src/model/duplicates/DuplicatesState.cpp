// The search's lifecycle, the copy to keep, trashing the extra copies and
// the common questions. The merge job, the cloud comparison and the
// compress job have files of their own (DuplicatesMerge.cpp,
// DuplicatesCompare.cpp, DuplicatesCompress.cpp).
#include "model/duplicates/DuplicatesState.h"

#include "model/cleanup/PendingClean.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicateResolver.h"
#include "model/duplicates/FolderCompressor.h"
#include "model/jobs/Job.h"
#include "model/state/FeatureContext.h"
#include "model/state/FutureWatch.h"
#include "model/state/StateServices.h"
#include "model/state/StateTypes.h"
#include "model/state/TreeEffect.h"
#include "model/trash/History.h"
#include "model/trash/TrashState.h"
#include "platform/FileDigest.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <string>
#include <utility>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {
constexpr int kDupPollMs = 200;

// Digest of a file on disk, or nothing when it cannot be opened or its length differs from the
// expected one. Length and digest are both taken from the same open descriptor, so a file swapped
// in under the path between the two steps cannot mix them up.
std::optional<QByteArray> dupStateDiskDigest(const QByteArray& path, int64_t expectedSize)
{
    const platform::UniqueFd fd(platform::openRegularForReading(path));
    if (!fd.ok() || platform::lengthOfOpenFile(fd.get()) != expectedSize)
        return std::nullopt;
    return platform::sha256OfFile(fd.get());
}
}  // namespace

// Fills the replaceable functions with their disk versions. The merge and compress jobs copy
// theirs each time they hand work to the pool, so a replacement counts from the next batch or
// folder on.
DuplicatesState::DuplicatesState(FeatureContext& context, ShrinkState& shrink, CloudState& cloud, TrashState& trash)
    : FeatureState(context), m_trash(trash), m_shrink(shrink), m_cloud(cloud)
{
    mergeCopy = [](const QByteArray& keeper, const QByteArray& copy, double mtime) {
        DuplicateResolver::merge(keeper, copy, mtime);
    };
    privateSizeOf = &DuplicateSearch::privateSizeOr;
    compressFolder = [](const QByteArray& folder, CompressProgress& progress) {
        return FolderCompressor::compress(folder, progress);
    };
    cloudDigest = &dupStateDiskDigest;
}

DuplicatesState::~DuplicatesState() = default;

// Does nothing without a scanned tree or while a search is on. The pointer kept in dupSearch also
// identifies the search: the timer and the finish callback compare it with their own to tell
// whether they still speak for the current one.
void DuplicatesState::findDuplicates()
{
    FileNode* root = context().root();
    if (!root || dupSearching())
        return;
    auto search = std::make_shared<DuplicateSearch>(reader);
    dupSearch = search;
    dupSearching.set(true);
    dupProgress.set(0);

    QPointer<StateNotifier> owner(notifier());
    auto* poll = new QTimer(notifier());
    poll->setInterval(kDupPollMs);
    QObject::connect(poll, &QTimer::timeout, poll, [this, owner, search] {
        // The fraction is capped at 1.0, and a timer left over from a replaced search writes
        // nothing.
        if (owner && dupSearch == search)
            dupProgress.set(std::min(1.0, search->fraction()));
    });
    poll->start();

    const bool cloud = m_cloud.cloudDrive().has_value();
    const TreeHandle tree = context().tree();
    // A search of a cloud drive compares names and sizes only; any other
    // needs digests, and without them would find nothing and say so.
    whenFinished(notifier(),
                 QtConcurrent::run([search, tree, root, cloud] {
                     std::pair<QList<DuplicateGroup>, std::optional<std::string>> out;
                     if (!cloud)
                         out.second = platform::digestsUnavailable();
                     if (!out.second)
                         out.first = search->run(tree, root, cloud);
                     return out;
                 }),
                 [this, search, poll](std::pair<QList<DuplicateGroup>, std::optional<std::string>> out) {
                     poll->stop();
                     poll->deleteLater();
                     // This must come before dupSearching is cleared, since by now that flag
                     // belongs to the newer search.
                     if (dupSearch != search)
                         return;  // a newer search or a reset replaced it
                     dupSearching.set(false);
                     // A cancelled search may hold partial results, so the groups, the error and
                     // dupDidRun are left alone.
                     if (search->cancelled())
                         return;
                     dupSearchError.set(out.second ? std::optional(QString::fromStdString(*out.second))
                                                   : std::nullopt);
                     const SharedCopies shared = search->sharedCopies();
                     dupSharedApart.set(shared.apartBytes);
                     dupSharedTogether.set(shared.togetherBytes);
                     dupSharedGroups.set(shared.sets);
                     dupGroups.set(std::move(out.first));
                     // Set last, so that whoever reacts to it finds the groups and the shared
                     // totals already in place.
                     dupDidRun.set(true);
                 });
}

// Only raises a flag for the pool and does not wait for it. As dupSearching drops at once, a new
// search can start while the old one is still winding down.
void DuplicatesState::cancelDuplicates()
{
    if (dupSearch)
        dupSearch->setCancelled(true);
    dupSearching.set(false);
}

// Groups that are not verified are left out, so the sum never promises space on the strength of a
// mere look-alike.
int64_t DuplicatesState::dupReclaimable() const
{
    int64_t sum = 0;
    for (const DuplicateGroup& g : dupGroups()) {
        if (g.verified)
            sum += g.reclaimable;
    }
    return sum;
}

QList<DuplicateGroup> DuplicatesState::dupMergeable() const
{
    QList<DuplicateGroup> out;
    for (const DuplicateGroup& g : dupGroups()) {
        if (g.canMerge)
            out.append(g);
    }
    return out;
}

// The group is looked up by id in the current list, because the caller's copy may be out of date.
// An id no longer listed changes nothing, and observers get one update with the whole list.
void DuplicatesState::setKeeper(const DuplicateGroup& group, int index)
{
    QList<DuplicateGroup> groups = dupGroups();
    for (DuplicateGroup& g : groups) {
        if (g.id != group.id)
            continue;
        if (index < 0 || index >= g.files.size())
            return;
        g.keeperIndex = index;
        dupGroups.set(groups);
        return;
    }
}

// Gathers the extras of all verified groups into one clean request, leaving each keeper out. The
// groups stay listed here; forget() is what drops files from them.
void DuplicatesState::trashDuplicateExtras(const QList<DuplicateGroup>& groups)
{
    QList<TrashState::CleanRequest> items;
    for (const DuplicateGroup& g : groups) {
        if (!g.verified || !g.keeper())
            continue;
        const QString title = QStringLiteral("Extra copy of ") + g.keeper()->name();
        for (FileNode* extra : g.extras())
            items.append({extra, CleanAction::Trash, title});
    }
    m_trash.requestClean(items, PendingClean::Origin::DeleteList);
}

// Looks only at running jobs of the one area, so a merge and a compress job do not block each
// other.
bool DuplicatesState::jobRunning(bool compressArea) const
{
    const auto kind = compressArea ? Job::Area::Kind::Compress : Job::Area::Kind::Duplicates;
    for (const Job& j : context().jobs()) {
        if (j.running() && j.area.kind == kind)
            return true;
    }
    return false;
}

void DuplicatesState::addHistory(const QString& name, const QString& path, int64_t size, bool compressed)
{
    const HistoryEntry entry = HistoryEntry::make(
        name, path, size, compressed ? HistoryEntry::Kind::Compressed : HistoryEntry::Kind::Merged);
    m_trash.record(entry);
}

// The search object is kept but cancelled: its late callback still matches dupSearch and is then
// turned away by the cancelled check, so old groups cannot reappear.
void DuplicatesState::reset()
{
    dupComparing.set(std::nullopt);
    dupCompareNote.set(std::nullopt);
    if (dupSearch)
        dupSearch->setCancelled(true);
    dupGroups.set({});
    dupSearching.set(false);
    dupDidRun.set(false);
    dupSearchError.set(std::nullopt);
    dupSharedApart.set(0);
    dupSharedTogether.set(0);
    dupSharedGroups.set(0);
}

// Takes the covered files out of each group and keeps the chosen copy where possible. With files
// A, B, C and keeper C, losing A leaves B, C with index 1; losing C leaves A, B, where indexOf
// gives -1 and the maximum makes it 0, so A is kept.
void DuplicatesState::forget(const Covered& covered)
{
    QList<DuplicateGroup> groups;
    for (DuplicateGroup g : dupGroups()) {
        // Read before the file list is replaced, because the index refers to the old list.
        FileNode* keeper = g.keeper();
        QList<FileNode*> files;
        for (FileNode* f : g.files) {
            if (!covered(f))
                files.append(f);
        }
        // A single remaining file has no copy left, so its group goes.
        if (files.size() < 2)
            continue;
        g.files = files;
        g.keeperIndex = std::max<qsizetype>(0, files.indexOf(keeper));
        groups.append(g);
    }
    dupGroups.set(groups);
}

// Reports every node the groups point to, keepers included, since the groups store bare pointers
// into the tree.
void DuplicatesState::heldNodes(QList<FileNode*>& out) const
{
    for (const DuplicateGroup& g : dupGroups())
        out.append(g.files);
}

int64_t DuplicatesState::potential(PanelTab tab) const
{
    return tab == PanelTab::Shrink ? dupReclaimable() : 0;
}

}  // namespace korvane
