// The cleaning run: from a removal request to its result. Requests either
// start a run at once or wait in the quiet Trash queue; a run moves the
// administrator items under one password prompt, then takes every other
// item through the cleaner one after the other on a background thread, and
// records each success in the tree, the removed items, the history and the
// freed totals.
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/PendingClean.h"
#include "model/cloud/CloudState.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/Elevation.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"
#include "model/state/TreeEffect.h"
#include "model/trash/TrashState.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"

#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace korvane {

namespace {

const QString kInUse = QStringLiteral("A running task is still working on this. Try again once it's done.");

// The move with the administrator password names its items by text: only
// an item whose text path spells its exact bytes can be handed over. A name
// that is not UTF-8 would reach a look-alike neighbour instead.
bool adminCanName(const FileNode* node)
{
    const QByteArray bytes = node->pathBytes();
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool isEmptiable(const QString& path)
{
    return Cleaner::emptiable().contains(Fmt::tilde(Cleaner::cleanPath(path)));
}

CleanAction mapped(FileNode* node, CleanAction action)
{
    if (action == CleanAction::Trash && isEmptiable(node->path()))
        return CleanAction::TrashContents;
    return action;
}

bool pathsOverlap(const QString& a, const QString& b)
{
    return a == b || a.startsWith(b + QLatin1Char('/')) || b.startsWith(a + QLatin1Char('/'));
}

struct PerformOutcome {
    bool ok = false;
    Cleaner::Performed performed;
    QString sentence;
    bool vanished = false;  // the file was no longer there
};

}  // namespace

struct TrashState::CleanRun {
    struct Work {
        FileNode* node = nullptr;
        CleanAction action = CleanAction::Trash;
        bool childOfEmptied = false;
    };
    QList<RunItem> items;
    QList<bool> gone;
    bool quiet = false;
    std::function<void()> then;
    QList<TreeHandle> trees;  // keeps every item's node readable
    CleanResult result;
    int64_t freed = 0;
    int inUseByOS = 0;
    QStringList goneNames;
    QSet<QString> adminPaths;
    QSet<QString> adminFailed;
    QHash<QString, QString> adminPlaces;
    QList<Work> work;
    QStringList openApps;
    int next = 0;
    int64_t keptByLinks = 0;  // of the item being recorded: bytes other hard links keep
};

// ---- Requests and the quiet Trash queue ----

void TrashState::requestClean(const QList<CleanRequest>& items, PendingClean::Origin origin,
                            const std::optional<QString>&)
{
    if (items.isEmpty())
        return;
    const QList<Job> running = app().runningJobs();
    QList<RunItem> runItems;
    for (const CleanRequest& r : items) {
        if (!r.node)
            continue;
        const QString path = r.node->path();
        bool used = false;
        for (const Job& job : running) {
            for (const QString& jp : job.paths)
                used = used || pathsOverlap(path, jp);
        }
        if (!used)
            runItems.append({r.node, mapped(r.node, r.action)});
    }
    if (runItems.isEmpty()) {
        CleanResult result;
        result.errors = {kInUse};
        result.changedDisk = true;
        cleanResult.set(result);
        return;
    }
    if (origin == PendingClean::Origin::DeleteList) {
        QList<FileNode*> list = app().collector();
        for (const RunItem& it : std::as_const(runItems))
            list.removeAll(it.first);
        app().collector.set(list);
    }
    if (origin == PendingClean::Origin::CleanupList && !cleaning())
        clean(runItems, false);
    else
        trashNow(runItems);
}

void TrashState::requestCleanSelected()
{
    QList<CleanRequest> items;
    const QSet<QUuid> chosen = app().advisor().selected();
    for (const Suggestion& s : app().advisor().suggestions()) {
        if (chosen.contains(s.id))
            items.append({s.node, app().effectiveAction(s), s.title});
    }
    requestClean(items, PendingClean::Origin::CleanupList);
}

void TrashState::trashNow(const QList<RunItem>& items)
{
    for (const RunItem& it : items) {
        if (it.first)
            trashQueue.append({it.first, mapped(it.first, it.second)});
    }
    if (app().tree())
        m_queueTrees.append(app().tree());
    runTrashQueue();
}

void TrashState::runTrashQueue()
{
    if (cleaning() || trashQueue.isEmpty())
        return;
    const QList<RunItem> items = std::exchange(trashQueue, {});
    m_queueTrees.clear();
    QPointer<AppState> self(&app());
    clean(items, true, [self] {
        if (self)
            self->trash().runTrashQueue();
    });
}

void TrashState::collect(FileNode* node)
{
    if (!node || node->isSynthetic() || !node->parent || !app().isInTree(node))
        return;
    trashNow({{node, CleanAction::Trash}});
}

void TrashState::uncollect(FileNode* node)
{
    QList<FileNode*> list = app().collector();
    if (list.removeAll(node) > 0)
        app().collector.set(list);
}

void TrashState::confirmPendingClean()
{
    const auto pending = pendingClean();
    if (!pending || pending->checking)
        return;
    QList<CleanRequest> items;
    for (const CleanJob& job : pending->jobs)
        items.append({job.node, job.action, job.title});
    pendingClean.set(nullptr);
    requestClean(items, pending->origin);
}

// ---- The run ----

void TrashState::clean(const QList<RunItem>& items, bool quiet, std::function<void()> then)
{
    if (cleaning() || items.isEmpty())
        return;
    cleaning.set(true);
    auto run = std::make_shared<CleanRun>();
    run->items = items;
    run->quiet = quiet;
    run->then = std::move(then);
    run->result.changedDisk = true;
    run->trees = m_queueTrees;
    if (app().tree())
        run->trees.append(app().tree());
    run->trees.append(QList<TreeHandle>(app().graftedTrees().begin(), app().graftedTrees().end()));

    // Find the items again in the current tree.
    QSet<FileNode*> goneNodes;
    for (RunItem& it : run->items) {
        bool isGone = false;
        if (!app().isInTree(it.first)) {
            FileNode* found = app().node(it.first->pathBytes());
            if (found)
                it.first = found;
            else
                isGone = true;
        }
        run->gone.append(isGone);
        if (isGone) {
            goneNodes.insert(it.first);
            run->goneNames.append(it.first->name());
        }
    }
    if (!goneNodes.isEmpty()) {
        QList<Suggestion>& base = app().advisor().baseSuggestions;
        base.erase(std::remove_if(base.begin(), base.end(),
                                  [&](const Suggestion& s) { return goneNodes.contains(s.node); }),
                   base.end());
        app().advisor().recompute(false);
    }

    // The work list, with emptiable folders replaced by their children. Built
    // once the password prompt is answered: the person may quit an application
    // while the prompt waits, and its cache is then theirs to clean.
    auto startWork = [this](const std::shared_ptr<CleanRun>& run) {
        const RunningApps apps = RunningApps::now();
        QSet<QString> openApps;
        for (int i = 0; i < run->items.size(); ++i) {
            if (run->gone[i])
                continue;
            const RunItem& it = run->items[i];
            if (it.second == CleanAction::TrashContents && isEmptiable(it.first->path())) {
                for (FileNode* child : it.first->children()) {
                    if (child->isSynthetic())
                        continue;
                    if (const auto owner = apps.owner(child->path())) {
                        openApps.insert(*owner);
                        continue;
                    }
                    run->work.append({child, CleanAction::Trash, true});
                }
                continue;
            }
            // Emptying a plain file means moving the file itself: it leaves the
            // tree like any Trash move and comes back the same way.
            const bool plainFile = it.second == CleanAction::TrashContents && !it.first->isDirectory();
            run->work.append({it.first, plainFile ? CleanAction::Trash : it.second, false});
        }
        run->openApps = openApps.values();
        std::sort(run->openApps.begin(), run->openApps.end());
        runNext(run);
    };

    // Administrator items first, under one password prompt.
    QStringList adminPaths;
    for (int i = 0; i < run->items.size(); ++i) {
        const RunItem& it = run->items[i];
        if (run->gone[i] || it.second != CleanAction::AdminTrash)
            continue;
        const QString p = it.first->path();
        if (!Cleaner::adminBlockedReason(p) && adminCanName(it.first))
            adminPaths.append(p);
    }
    if (adminPaths.isEmpty()) {
        startWork(run);
        return;
    }
    run->adminPaths = QSet<QString>(adminPaths.begin(), adminPaths.end());
    cleanStatus.set(QStringLiteral("Waiting for your password…"));
    struct AdminOutcome {
        Elevation::TrashOutcome moved;
        std::optional<QString> failure;
    };
    whenFinished(&app(),
                 QtConcurrent::run([adminPaths] {
                     AdminOutcome o;
                     try {
                         o.moved = Elevation::current()->trash(adminPaths);
                     } catch (const ElevationFailure& f) {
                         o.failure = f.description();
                     }
                     return o;
                 }),
                 [run, startWork](AdminOutcome o) {
                     if (o.failure) {
                         run->result.errors.append(*o.failure);
                         run->adminFailed = run->adminPaths;
                     } else {
                         run->adminFailed = QSet<QString>(o.moved.failed.begin(), o.moved.failed.end());
                         run->adminPlaces = o.moved.destinations;
                     }
                     startWork(run);
                 });
}

void TrashState::runNext(const std::shared_ptr<CleanRun>& run)
{
    while (run->next < run->work.size()) {
        const CleanRun::Work w = run->work[run->next++];
        if (w.action == CleanAction::None || !app().isInTree(w.node))
            continue;
        cleanStatus.set((w.action == CleanAction::Trash ? QStringLiteral("Removing ") : QStringLiteral("Cleaning ")) +
                        w.node->name() + QStringLiteral("…"));
        const QString path = w.node->path();
        const int64_t before = w.node->size;
        const QString name = w.node->name();

        if (w.action == CleanAction::AdminTrash) {
            if (!run->adminPaths.contains(path) || run->adminFailed.contains(path)) {
                const QString why = Cleaner::adminBlockedReason(path).value_or(
                    adminCanName(w.node) ? QStringLiteral("It wasn't moved.")
                                         : QStringLiteral("Its name can't be handed exactly to the move with the "
                                                          "administrator password, so it was left alone."));
                run->result.errors.append(name + QStringLiteral(": ") + why);
                continue;
            }
            recordSuccess(run, w.node, w.action, path, before, {});
            return;  // recordSuccess continues the run
        }

        const CleanAction action = w.action;
        // The item by its exact bytes and the identity the scan saw: never a
        // decoded name, never another file that took its place.
        const FileIdentity id = w.node->identity();
        const Cleaner::CleanTarget target{w.node->pathBytes(), {id.device, id.inode}};
        const bool logical = app().cloud().cloudDrive().has_value();
        QPointer<AppState> self(&app());
        whenFinished(&app(),
                     QtConcurrent::run(QThreadPool::globalInstance(), [action, target] {
                         PerformOutcome o;
                         try {
                             o.performed = Cleaner::perform(action, target);
                             o.ok = true;
                         } catch (const CleanError& e) {
                             o.sentence = e.description();
                             o.vanished = !platform::existsNoFollow(target.path.toStdString());
                         }
                         return o;
                     }),
                     [this, run, w, path, before, name, logical](PerformOutcome o) {
                         if (o.ok) {
                             run->keptByLinks = logical ? o.performed.keptLength : o.performed.keptAllocated;
                             recordSuccess(run, w.node, w.action, path, before, o.performed.trashPaths);
                             return;  // recordSuccess continues the run
                         }
                         if (o.vanished) {
                             // Removed behind our back since the scan: tell it
                             // as gone, and let the tree follow the disk.
                             if (!w.childOfEmptied)
                                 run->goneNames.append(name);
                             app().apply(TreeEffect::removal(w.node));
                         } else if (w.childOfEmptied) {
                             ++run->inUseByOS;
                         } else {
                             run->result.errors.append(name + QStringLiteral(": ") + o.sentence);
                         }
                         runNext(run);
                     });
        return;
    }
    finishRun(run);
}

void TrashState::recordSuccess(const std::shared_ptr<CleanRun>& run, FileNode* node, CleanAction action,
                             const QString& path, int64_t before, const QStringList& trashPaths)
{
    if (action != CleanAction::AdminTrash) {
        for (const QString& p : trashPaths)
            run->result.trashed.append(QUrl::fromLocalFile(p));
    }
    const std::optional<QString> firstTrash =
        trashPaths.isEmpty() ? std::nullopt : std::optional<QString>(trashPaths.first());
    QList<HistoryEntry> hist = history();
    bool historyChanged = false;
    auto addRemoved = [&](FileNode* parent, std::optional<QString> trashPath) {
        RemovedItem r;
        r.node = node;
        r.parent = parent;
        r.tree = app().tree();
        r.path = path;
        r.pathBytes = node->pathBytes();
        if (trashPath)
            r.trashURL = QUrl::fromLocalFile(*trashPath);
        r.action = action;
        r.size = before;
        QList<RemovedItem> list = removed();
        list.append(r);
        removed.set(list);
    };
    auto freedBy = [&](int64_t bytes) {
        run->freed += bytes;
        run->result.freed = run->freed;
    };
    auto continueRun = [this, run] { runNext(run); };

    switch (action) {
    case CleanAction::AdminTrash: {
        const std::optional<QString> place = run->adminPlaces.contains(path)
                                                 ? std::optional<QString>(run->adminPlaces.value(path))
                                                 : std::nullopt;
        if (node->parent)
            addRemoved(node->parent, place);
        app().apply(TreeEffect::removal(node));
        freedBy(before);
        hist.append(HistoryEntry::make(node->name(), path, before, HistoryEntry::Kind::Trashed, place, true));
        historyChanged = true;
        break;
    }
    case CleanAction::Trash: {
        // Files other hard links keep release nothing: the freed figure
        // counts only what really left the disk's use.
        const int64_t released = std::max<int64_t>(0, before - std::exchange(run->keptByLinks, 0));
        if (node->parent)
            addRemoved(node->parent, firstTrash);
        app().apply(TreeEffect::removal(node));
        freedBy(released);
        hist.append(HistoryEntry::make(node->name(), path, released, HistoryEntry::Kind::Trashed, firstTrash));
        historyChanged = true;
        break;
    }
    case CleanAction::TrashContents: {
        addRemoved(node, firstTrash);
        app().apply(TreeEffect::emptied(node));
        const int64_t bytes = std::max<int64_t>(0, before - node->size - std::exchange(run->keptByLinks, 0));
        freedBy(bytes);
        hist.append(HistoryEntry::make(node->name(), path, bytes, HistoryEntry::Kind::Trashed, firstTrash));
        historyChanged = true;
        break;
    }
    case CleanAction::EmptyTrash: {
        app().apply(TreeEffect::emptied(node));
        const int64_t bytes = std::max<int64_t>(0, before - node->size);
        freedBy(bytes);
        if (bytes >= 1) {
            hist.append(HistoryEntry::make(QStringLiteral("Trash"), path, bytes, HistoryEntry::Kind::Emptied));
            historyChanged = true;
        }
        break;
    }
    default: {
        // A tool's own clean command.
        if (platform::existsNoFollow(path)) {
            QPointer<AppState> self(&app());
            app().refresh(node, [self, run, node, path, before, continueRun] {
                if (!self)
                    return;
                const int64_t bytes = std::max<int64_t>(0, before - node->size);
                run->freed += bytes;
                run->result.freed = run->freed;
                if (bytes >= 1) {
                    QList<HistoryEntry> h = self->trash().history();
                    h.append(HistoryEntry::make(node->name(), path, bytes, HistoryEntry::Kind::Cleaned));
                    self->trash().history.set(h);
                    self->trash().saveHistory();
                }
                continueRun();
            });
            return;
        }
        app().apply(TreeEffect::removal(node));
        freedBy(before);
        if (before >= 1) {
            hist.append(HistoryEntry::make(node->name(), path, before, HistoryEntry::Kind::Cleaned));
            historyChanged = true;
        }
        break;
    }
    }
    if (historyChanged) {
        history.set(hist);
        saveHistory();
    }
    // The next item starts from the event loop, so the tree and the status
    // line are shown between items.
    QTimer::singleShot(0, &app(), continueRun);
}

void TrashState::finishRun(const std::shared_ptr<CleanRun>& run)
{
    CleanResult& result = run->result;
    QStringList notes;
    const QStringList& gone = run->goneNames;
    if (!gone.isEmpty()) {
        QString note = QStringLiteral("Already gone since the scan: ") + gone.mid(0, 3).join(QStringLiteral(", "));
        if (gone.size() > 3)
            note += QStringLiteral(" and ") + QString::number(gone.size() - 3) + QStringLiteral(" more");
        notes.append(note + QStringLiteral("."));
    }
    if (!run->openApps.isEmpty())
        notes.append(QStringLiteral("Left alone because they're open: ") + run->openApps.join(QStringLiteral(", ")) +
                     QStringLiteral(". Quit them and clean again to free a bit more."));
    if (run->inUseByOS > 0)
        notes.append(QString::number(run->inUseByOS) + QStringLiteral(" item") +
                     (run->inUseByOS == 1 ? QStringLiteral(" is") : QStringLiteral("s are")) +
                     QStringLiteral(" in use by the system and stayed."));
    if (!notes.isEmpty())
        result.note = notes.join(QLatin1Char(' '));

    cleanStatus.set(QString());
    cleaning.set(false);
    if (!run->quiet || !result.errors.isEmpty())
        cleanResult.set(result);
    else
        app().addFreed(run->freed);
    app().refreshVolumes();
    QPointer<AppState> self(&app());
    QTimer::singleShot(0, &app(), [self] {
        if (self)
            self->trash().measureTrash();
    });
    if (run->then)
        run->then();
    else
        runTrashQueue();
}

// ---- Removed items ----

bool TrashState::canPutBack(const RemovedItem& item)
{
    return item.trashURL &&
           (item.action == CleanAction::Trash || item.action == CleanAction::TrashContents ||
            item.action == CleanAction::AdminTrash) &&
           platform::existsNoFollow(item.trashURL->toLocalFile());
}

QList<RemovedItem> TrashState::removedItems(const FileNode* folder) const
{
    QList<RemovedItem> out;
    for (const RemovedItem& r : removed()) {
        if ((r.action == CleanAction::Trash || r.action == CleanAction::AdminTrash) && r.parent == folder)
            out.append(r);
    }
    return out;
}

TrashState::TrashOrigin TrashState::origin(const TrashItem& item) const
{
    TrashOrigin o;
    const QString path = item.path();
    for (const RemovedItem& r : removed()) {
        if (r.trashURL && r.trashURL->toLocalFile() == path) {
            o.removed = r;
            break;
        }
    }
    const QList<HistoryEntry> all = history();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (it->trashPath && *it->trashPath == path && !it->restored) {
            o.entry = *it;
            break;
        }
    }
    return o;
}

}  // namespace korvane
