/*
 * Links the stored guards and the growth comparison to the values the window observes. Guards are
 * stored at once on the calling thread, while trimming, listing old items and setting up the
 * watcher run in the background and report through whenFinished(). Paths cross to those jobs,
 * never nodes, and each node is looked up again afterwards, because a new scan may have replaced
 * the tree. The guard lists live in the settings, so guardsVersion is raised to signal that one
 * changed.
 */
#include "model/guards/GuardsState.h"

#include "model/guards/CheckupSchedule.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GrowthCheck.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/Fmt.h"
#include "model/state/FeatureContext.h"
#include "model/state/FutureWatch.h"
#include "model/state/StateServices.h"
#include "model/state/TreeEffect.h"
#include "model/trash/TrashState.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {
// Growth is measured against a snapshot at least this old.
constexpr qint64 kGrowthMinAgeSeconds = 3600;
}  // namespace

GuardsState::GuardsState(FeatureContext& context, TrashState& trash) : FeatureState(context), m_trash(trash)
{
    // The sheet's node is not cleared with the scan's results, so it keeps
    // the tree it came from: the tree current when the node is chosen.
    QObject::connect(notifier(), &StateNotifier::changed, notifier(), [this](const StateValueBase* which) {
        // The handler hears of changes to other values too, so it compares addresses. Clearing the
        // node also lets go of the tree held for it.
        if (which == &preventNode)
            m_preventTree = preventNode() ? this->context().tree() : TreeHandle();
    });
}

// An empty list counts as already seen, so a scan without growth leaves nothing to point out.
void GuardsState::scanRecorded(const ScanEnd& end)
{
    const QList<Growth> list =
        GrowthCheck::snapshotRound(end.root, end.config.path, end.complete, end.diskSize, kGrowthMinAgeSeconds, true)
            .growth;
    growth.set(list);
    growthSeen.set(list.isEmpty());
}

void GuardsState::reset()
{
    growth.set({});
}

// The guard must be stored before trimNow(), which reads the limit back from the stored list and
// does nothing when the path is not there.
void GuardsState::addGuard(FileNode* node, int64_t limit)
{
    if (!node)
        return;
    SizeGuards::add({node->path(), limit});
    guardsVersion.set(guardsVersion() + 1);
    (void)QtConcurrent::run([] { Checkup::ensureWatcher(); });
    trimNow(node);
}

// A path outside the scanned tree has no node to update, so its guard is only stored and nothing
// is trimmed right away.
void GuardsState::addGuard(const QString& path, int64_t limit)
{
    if (FileNode* node = context().node(QFile::encodeName(path))) {
        addGuard(node, limit);
        return;
    }
    SizeGuards::add({path, limit});
    guardsVersion.set(guardsVersion() + 1);
    (void)QtConcurrent::run([] { Checkup::ensureWatcher(); });
}

void GuardsState::trimNow(FileNode* node)
{
    if (!node)
        return;
    // Path and name are copied now, because the node may be gone by the time the background job
    // ends.
    const QString path = node->path();
    const QString name = node->name();
    const QList<SizeGuard> guards = SizeGuards::all();
    const auto guard = std::find_if(guards.cbegin(), guards.cend(), [&](const SizeGuard& g) { return g.path == path; });
    if (guard == guards.cend())
        return;
    const int64_t limit = guard->limit;
    struct Trimmed {
        int64_t freed = 0;
        std::optional<QString> unscheduled;
    };
    // Whether the hourly pass can run is asked here, off the window's thread, so the note never promises
    // a check that no timer will make.
    whenFinished(notifier(), QtConcurrent::run([path, limit] {
                     return Trimmed{SizeGuards::trim(path, limit), Checkup::cannotSchedule()};
                 }),
                 [this, path, name, limit](const Trimmed& trimmed) {
                     // The file may have grown since the scan, so more can be freed than its node
                     // records. The clamp below keeps the node from going under zero: 5 GB freed
                     // from a recorded 3 GB takes off 3, while the result still reports 5.
                     const int64_t freed = trimmed.freed;
                     if (freed <= 0)
                         return;
                     // Found again by path: the scan may have changed meanwhile.
                     if (FileNode* n = context().node(path.toUtf8()))
                         context().apply(TreeEffect::resized(n, -std::min(freed, n->size)));
                     // A trimmed item no longer counts as growth, so its entry leaves the list
                     // without waiting for the next scan.
                     QList<Growth> left = growth();
                     left.removeIf([&](const Growth& g) { return g.path == path; });
                     growth.set(left);
                     CleanResult result;
                     result.freed = freed;
                     result.changedDisk = true;
                     result.headline = QStringLiteral("freed by trimming ") + name;
                     result.note = trimmed.unscheduled
                         ? QStringLiteral("Korvane trimmed it to under ") + Fmt::bytes(limit)
                             + QStringLiteral(". ") + *trimmed.unscheduled
                         : QStringLiteral("Korvane trimmed it and will keep it under ") + Fmt::bytes(limit)
                             + QStringLiteral(", checking every hour.");
                     m_trash.cleanResult.set(result);
                 });
}

void GuardsState::addFolderGuard(FileNode* node, int days)
{
    if (!node)
        return;
    const QString path = node->path();
    FolderGuards::add({path, days});
    guardsVersion.set(guardsVersion() + 1);
    // Listing the old items reads the disk and may search deep folders, so it shares the
    // background job with the watcher's set-up.
    whenFinished(notifier(), QtConcurrent::run([path, days] {
                     Checkup::ensureWatcher();
                     return FolderGuards::stale(path, days);
                 }),
                 [this](const QStringList& stale) {
                     // Only items with a node in the current tree can be handed to the Trash here;
                     // one that appeared on disk after the scan is passed over.
                     QList<TrashState::RunItem> items;
                     for (const QString& item : stale) {
                         if (FileNode* n = context().node(item.toUtf8()))
                             items.append({n, CleanAction::Trash});
                     }
                     if (!items.isEmpty())
                         m_trash.trashNow(items);
                 });
}

}  // namespace korvane
