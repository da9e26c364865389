// The cleaning run: from a removal request to its result. Requests either
// start a run at once or wait in the quiet Trash queue; a run moves the
// administrator items under one password prompt, then takes every other
// item through the cleaner one after the other on a background thread, and
// records each success in the tree, the removed items, the history and the
// freed totals.
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/Elevation.h"
#include "model/cleanup/PendingClean.h"
#include "model/cleanup/RunningApps.h"
#include "model/cloud/CloudState.h"
#include "model/scan/Fmt.h"
#include "model/state/FeatureContext.h"
#include "model/state/FutureWatch.h"
#include "model/state/StateServices.h"
#include "model/state/TreeEffect.h"
#include "model/trash/CleanPlan.h"
#include "model/trash/HistoryJournal.h"
#include "model/trash/TrashState.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace korvane {

// What one step on the pool did.
struct CleanRunOutcome {
    bool ok = false;
    Cleaner::Performed performed;
    QString sentence;
    bool vanished = false;  // the file was no longer there
    // A plain move's history entry, made on the mover right after the move,
    // and whether it reached the journal there.
    std::optional<HistoryEntry> entry;
    bool journaled = false;
};

// What a plain move's item was when its batch started.
struct CleanRunPlainMove {
    QString path;
    QString name;
    int64_t before = 0;
};

// The status line's pace (see showCleanRunStatus).
struct CleanRunStatus {
    QElapsedTimer shown;
    QString newest;
    bool queued = false;
    bool over = false;  // the run ended: nothing more is shown
};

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


// One step on the pool: the item by its exact bytes and the identity the
// scan saw, never a decoded name, never another file that took its place.
CleanRunOutcome cleanRunPerform(CleanAction action, const Cleaner::CleanTarget& target)
{
    CleanRunOutcome o;
    try {
        o.performed = Cleaner::perform(action, target);
        o.ok = true;
    } catch (const CleanError& e) {
        o.sentence = e.description();
        o.vanished = !platform::existsNoFollow(target.path.toStdString());
    }
    return o;
}

// A plain move: an item of the person's own to the Trash, which leaves the
// tree and is recorded as trashed. A run carries out the plain moves that
// follow one another in batches, one after the other on a pool of one
// thread, and records each batch at once (the lists change once per batch,
// not once per item) while the next batch moves. A batch is sized to take
// about kPlainBatchMs at the pace the last one went, so the window shows
// the run going on; the first is small, so the first items leave at once.
constexpr int kPlainBatchFirst = 16;
constexpr int kPlainBatchMax = 512;
constexpr int kPlainBatchMs = 50;
constexpr int kPlainBatchesAhead = 2;  // moving, and queued behind it

QThreadPool& cleanRunMover()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);  // one move at a time, in the run's order
        return p;
    }();
    return *pool;
}

bool isPlainMove(const CleanStep& w)
{
    return w.action == CleanAction::Trash && w.effect == TreeEffect::Kind::Remove;
}

// A plain move's history entry, whole from what the mover saw: the bytes it
// freed (files other hard links keep release nothing) and where it went.
HistoryEntry plainMoveEntry(const CleanRunPlainMove& m, const Cleaner::Performed& performed, bool logical)
{
    const int64_t kept = logical ? performed.keptLength : performed.keptAllocated;
    const std::optional<QString> trashPath =
        performed.trashPaths.isEmpty() ? std::nullopt : std::optional<QString>(performed.trashPaths.first());
    return HistoryEntry::make(m.name, m.path, std::max<int64_t>(0, m.before - kept), HistoryEntry::Kind::Trashed,
                              trashPath, false);
}

// Moves a batch on the mover, each item on record in the journal before the
// next one moves: a kill loses at most the item in flight. When the journal
// can't be written (a full disk), `halt` is set and nothing more moves, in
// this batch or any queued behind it.
QList<CleanRunOutcome> movePlainBatch(const QList<Cleaner::CleanTarget>& targets, const QList<CleanRunPlainMove>& moves,
                                      bool logical, std::atomic<bool>& halt)
{
    QList<CleanRunOutcome> out;
    for (qsizetype k = 0; k < targets.size() && !halt.load(); ++k) {
        CleanRunOutcome o = cleanRunPerform(CleanAction::Trash, targets[k]);
        if (o.ok) {
            o.entry = plainMoveEntry(moves[k], o.performed, logical);
            o.journaled = HistoryJournal::recordEntry(*o.entry);
            if (!o.journaled)
                halt.store(true);
        }
        out.append(std::move(o));
    }
    return out;
}


// One line per failed item: its name once, then why. The move's own sentence
// already names the item; another sentence gets the name in front.
QString cleanRunFailureLine(const QString& name, const QString& sentence)
{
    if (sentence.startsWith(QStringLiteral("“") + name + QStringLiteral("”")))
        return sentence;
    return name + QStringLiteral(": ") + sentence;
}

// A run's status line names the item at work, but changes at most every
// kCleanRunStatusMs: a run of many small items would otherwise change it,
// and redraw every view that shows it, once per item. The newest text
// always comes through (a timer brings what the clock held back).
constexpr int kCleanRunStatusMs = 100;

template <typename Status>
void showCleanRunStatus(Status& status, QObject* owner, const std::shared_ptr<CleanRunStatus>& s, const QString& text)
{
    s->newest = text;
    if (!s->shown.isValid() || s->shown.elapsed() >= kCleanRunStatusMs) {
        s->shown.start();
        status.set(text);
        return;
    }
    if (std::exchange(s->queued, true))
        return;
    QTimer::singleShot(kCleanRunStatusMs - int(s->shown.elapsed()), owner, [&status, s] {
        s->queued = false;
        if (s->over)
            return;
        s->shown.start();
        status.set(s->newest);
    });
}

}  // namespace

struct TrashState::CleanRun {
    QList<RunItem> items;
    QList<bool> gone;
    bool quiet = false;
    std::function<void()> then;
    QList<TreeHandle> trees;  // keeps every item's node readable
    CleanResult result;
    int64_t freed = 0;
    int inUseByOS = 0;
    QStringList goneNames;
    QSet<QByteArray> adminPaths;
    QSet<QByteArray> adminFailed;
    QHash<QByteArray, QString> adminPlaces;
    // The administrator moves' entries, put on record by the thread that
    // waited for them as soon as the moves came back.
    QHash<QByteArray, HistoryEntry> adminEntries;
    CleanPlan plan;  // the steps carried out, one after the other
    QStringList openApps;
    int next = 0;
    // Batches of plain moves on their way: the nodes of each.
    QList<QList<const FileNode*>> movesAhead;
    int batchSize = kPlainBatchFirst;
    bool nextQueued = false;  // a batch that came back asked for the next steps
    // The history could not be written (a full disk): nothing more moves.
    std::shared_ptr<std::atomic<bool>> halt = std::make_shared<std::atomic<bool>>(false);
    int64_t keptByLinks = 0;  // of the item being recorded: bytes other hard links keep
    std::shared_ptr<CleanRunStatus> status = std::make_shared<CleanRunStatus>();
};

// ---- Requests and the quiet Trash queue ----

// The jobs running now (a clean leaves their items alone).
QList<Job> TrashState::runningJobsNow() const
{
    QList<Job> out;
    for (const Job& j : context().jobs()) {
        if (j.running())
            out.append(j);
    }
    return out;
}

void TrashState::requestClean(const QList<CleanRequest>& items, PendingClean::Origin origin,
                            const std::optional<QString>&)
{
    if (items.isEmpty())
        return;
    const QList<Job> running = runningJobsNow();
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
        QList<FileNode*> list = collector();
        for (const RunItem& it : std::as_const(runItems))
            list.removeAll(it.first);
        collector.set(list);
    }
    if (origin == PendingClean::Origin::CleanupList && !cleaning())
        clean(runItems, false);
    else
        trashNow(runItems);
}

void TrashState::requestCleanSelected()
{
    QList<CleanRequest> items;
    const QSet<QUuid> chosen = m_advisor.selected();
    for (const Suggestion& s : m_advisor.suggestions()) {
        if (chosen.contains(s.id))
            items.append({s.node, context().services().effectiveAction(s), s.title});
    }
    requestClean(items, PendingClean::Origin::CleanupList);
}

void TrashState::trashNow(const QList<RunItem>& items)
{
    for (const RunItem& it : items) {
        if (it.first)
            trashQueue.append({it.first, mapped(it.first, it.second)});
    }
    if (context().tree())
        m_queueTrees.append(context().tree());
    runTrashQueue();
}

void TrashState::runTrashQueue()
{
    if (cleaning() || trashQueue.isEmpty())
        return;
    const QList<RunItem> items = std::exchange(trashQueue, {});
    m_queueTrees.clear();
    const Self self(*this);
    clean(items, true, [self] {
        if (self)
            self->trash().runTrashQueue();
    });
}

void TrashState::collect(FileNode* node)
{
    if (!node || node->isSynthetic() || !node->parent || !context().isInTree(node))
        return;
    trashNow({{node, CleanAction::Trash}});
}

void TrashState::uncollect(FileNode* node)
{
    QList<FileNode*> list = collector();
    if (list.removeAll(node) > 0)
        collector.set(list);
}

void TrashState::confirmPendingClean()
{
    const auto pending = pendingClean();
    if (!pending || pending->checking)
        return;
    // The plan the review showed is the one requested.
    const CleanPlan plan = CleanPlan::ofReview(*pending);
    QList<CleanRequest> items;
    for (const CleanStep& step : plan.steps)
        items.append({step.node, step.action, step.title});
    pendingClean.set(nullptr);
    requestClean(items, plan.origin);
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
    if (context().tree())
        run->trees.append(context().tree());
    run->trees.append(QList<TreeHandle>(context().graftedTrees().begin(), context().graftedTrees().end()));

    // Find the items again in the current tree.
    QSet<FileNode*> goneNodes;
    for (RunItem& it : run->items) {
        bool isGone = false;
        if (!context().isInTree(it.first)) {
            FileNode* found = context().node(it.first->pathBytes());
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
        QList<Suggestion>& base = m_advisor.baseSuggestions;
        base.erase(std::remove_if(base.begin(), base.end(),
                                  [&](const Suggestion& s) { return goneNodes.contains(s.node); }),
                   base.end());
        m_advisor.recompute(false);
    }

    // The work list, with emptiable folders replaced by their children. Built
    // once the password prompt is answered: the person may quit an application
    // while the prompt waits, and its cache is then theirs to clean.
    auto startWork = [this](const std::shared_ptr<CleanRun>& run) {
        // Asked only when a folder is emptied: reading every process costs
        // a moment a run of plain moves need not spend.
        std::optional<RunningApps> apps;
        QSet<QString> openApps;
        for (int i = 0; i < run->items.size(); ++i) {
            if (run->gone[i])
                continue;
            const RunItem& it = run->items[i];
            if (it.second == CleanAction::TrashContents && isEmptiable(it.first->path())) {
                for (FileNode* child : it.first->children()) {
                    if (child->isSynthetic())
                        continue;
                    if (!apps)
                        apps = RunningApps::now();
                    if (const auto owner = apps->owner(child->path())) {
                        openApps.insert(*owner);
                        continue;
                    }
                    run->plan.steps.append(CleanStep::of(child, CleanAction::Trash, {}, true));
                }
                continue;
            }
            // Emptying a plain file means moving the file itself: it leaves the
            // tree like any Trash move and comes back the same way.
            const bool plainFile = it.second == CleanAction::TrashContents && !it.first->isDirectory();
            run->plan.steps.append(CleanStep::of(it.first, plainFile ? CleanAction::Trash : it.second));
        }
        run->openApps = openApps.values();
        std::sort(run->openApps.begin(), run->openApps.end());
        runNext(run);
    };

    // Administrator items first, under one password prompt.
    // Each by its exact bytes and the identity the scan saw.
    QList<Elevation::Item> adminPaths;
    QHash<QByteArray, HistoryEntry> adminDrafts;  // each item's entry, once it has moved
    for (int i = 0; i < run->items.size(); ++i) {
        const RunItem& it = run->items[i];
        if (run->gone[i] || it.second != CleanAction::AdminTrash)
            continue;
        if (!Cleaner::adminBlockedReason(it.first->path()) && adminCanName(it.first)) {
            const FileIdentity id = it.first->identity();
            adminPaths.append({it.first->pathBytes(), platform::ItemIdentity{id.device, id.inode}});
            run->adminPaths.insert(it.first->pathBytes());
            adminDrafts.insert(it.first->pathBytes(), HistoryEntry::make(it.first->name(), it.first->path(), it.first->size,
                                                                        HistoryEntry::Kind::Trashed, std::nullopt, true));
        }
    }
    if (adminPaths.isEmpty()) {
        startWork(run);
        return;
    }
    cleanStatus.set(QStringLiteral("Waiting for your password…"));
    struct AdminOutcome {
        Elevation::TrashOutcome moved;
        std::optional<QString> failure;
        QHash<QByteArray, HistoryEntry> entries;  // on record in the journal
    };
    whenFinished(notifier(),
                 QtConcurrent::run([adminPaths, adminDrafts] {
                     AdminOutcome o;
                     try {
                         o.moved = Elevation::current()->trash(adminPaths);
                     } catch (const ElevationFailure& f) {
                         o.failure = f.description();
                     }
                     // On record the moment the moves come back, from this
                     // thread: the history hears of them only item by item.
                     for (auto it = o.moved.destinations.cbegin(); it != o.moved.destinations.cend(); ++it) {
                         HistoryEntry e = adminDrafts.value(it.key());
                         e.trashPath = it.value();
                         if (!e.id.isNull())
                             o.entries.insert(it.key(), e);
                     }
                     if (!o.entries.isEmpty() && !HistoryJournal::recordEntries(o.entries.values()))
                         o.entries.clear();  // not on the disk: recorded as each item comes
                     return o;
                 }),
                 [run, startWork](AdminOutcome o) {
                     if (o.failure) {
                         run->result.errors.append(*o.failure);
                         run->adminFailed = run->adminPaths;
                     } else {
                         run->adminFailed = QSet<QByteArray>(o.moved.failed.begin(), o.moved.failed.end());
                         run->adminPlaces = o.moved.destinations;
                         run->adminEntries = o.entries;
                     }
                     startWork(run);
                 });
}

void TrashState::runNext(const std::shared_ptr<CleanRun>& run)
{
    if (run->status->over)
        return;  // ended already
    while (run->next < run->plan.steps.size() && !run->halt->load()) {
        const CleanStep w = run->plan.steps[run->next];
        if (w.action == CleanAction::None || !context().isInTree(w.node)) {
            ++run->next;
            continue;
        }
        if (isPlainMove(w)) {
            if (run->movesAhead.size() >= kPlainBatchesAhead)
                return;  // the batch that comes back asks again
            const QList<int> moves = plainMovesFrom(run);
            if (moves.isEmpty())
                return;  // inside an item still on its way: once it is recorded
            runPlainMoves(run, moves);
            continue;
        }
        if (!run->movesAhead.isEmpty())
            return;  // any other step waits until every move before it is recorded
        ++run->next;
        showCleanRunStatus(cleanStatus, notifier(), run->status,
                           (w.action == CleanAction::Trash ? QStringLiteral("Removing ") : QStringLiteral("Cleaning ")) +
                               w.node->name() + QStringLiteral("…"));
        const QString path = w.node->path();
        const int64_t before = w.node->size;
        const QString name = w.node->name();

        if (w.action == CleanAction::AdminTrash) {
            if (!run->adminPaths.contains(w.node->pathBytes()) || run->adminFailed.contains(w.node->pathBytes())) {
                const QString why = Cleaner::adminBlockedReason(path).value_or(
                    adminCanName(w.node) ? QStringLiteral("It wasn't moved.")
                                         : QStringLiteral("Its name can't be handed exactly to the move with the "
                                                          "administrator password, so it was left alone."));
                run->result.errors.append(name + QStringLiteral(": ") + why);
                continue;
            }
            recordSuccess(run, w, path, before, {});
            return;  // recordSuccess continues the run
        }

        const CleanAction action = w.action;
        const Cleaner::CleanTarget target = w.target();
        const bool logical = m_cloud.cloudDrive().has_value();
        whenFinished(notifier(),
                     QtConcurrent::run(QThreadPool::globalInstance(),
                                       [action, target] { return cleanRunPerform(action, target); }),
                     [this, run, w, path, before, name, logical](CleanRunOutcome o) {
                         if (o.ok) {
                             run->keptByLinks = logical ? o.performed.keptLength : o.performed.keptAllocated;
                             recordSuccess(run, w, path, before, o.performed.trashPaths);
                             return;  // recordSuccess continues the run
                         }
                         if (noteFailure(run, w, name, o))
                             context().apply(TreeEffect::removal(w.node));
                         runNext(run);
                     });
        return;
    }
    if (run->movesAhead.isEmpty())
        finishRun(run);
}

// The plain moves from the run's next step on, in order, up to the first
// step of another kind; none lies inside another one on its way (it waits
// for that one to be recorded, and then sees whether its folder went).
QList<int> TrashState::plainMovesFrom(const std::shared_ptr<CleanRun>& run) const
{
    QList<int> out;
    QSet<const FileNode*> taken;
    QSet<const FileNode*> above;  // every folder above a taken item
    auto take = [&](const FileNode* node) {
        taken.insert(node);
        for (const FileNode* n = node->parent; n; n = n->parent)
            above.insert(n);
    };
    for (const QList<const FileNode*>& batch : std::as_const(run->movesAhead)) {
        for (const FileNode* node : batch)
            take(node);
    }
    const QList<CleanStep>& steps = run->plan.steps;
    for (int i = run->next; i < steps.size() && out.size() < run->batchSize; ++i) {
        const CleanStep& w = steps[i];
        if (w.action == CleanAction::None || !context().isInTree(w.node))
            continue;
        // The same item asked for twice moves once: its second step waits
        // and then finds it gone from the tree, as a single step would.
        if (!isPlainMove(w) || above.contains(w.node) || taken.contains(w.node))
            break;
        bool nested = false;
        for (const FileNode* n = w.node->parent; n && !nested; n = n->parent)
            nested = taken.contains(n);
        if (nested)
            break;
        out.append(i);
        take(w.node);
    }
    return out;
}

void TrashState::runPlainMoves(const std::shared_ptr<CleanRun>& run, const QList<int>& steps)
{
    QList<Cleaner::CleanTarget> targets;
    QList<CleanRunPlainMove> moves;
    QList<const FileNode*> nodes;
    for (int i : steps) {
        const CleanStep& w = run->plan.steps[i];
        targets.append(w.target());
        moves.append({w.node->path(), w.node->name(), w.node->size});
        nodes.append(w.node);
    }
    run->next = steps.last() + 1;
    run->movesAhead.append(nodes);
    showCleanRunStatus(cleanStatus, notifier(), run->status, QStringLiteral("Removing ") + moves.first().name + QStringLiteral("…"));
    const bool logical = m_cloud.cloudDrive().has_value();
    struct Batch {
        QList<CleanRunOutcome> outcomes;
        qint64 ms = 0;
    };
    whenFinished(notifier(),
                 QtConcurrent::run(&cleanRunMover(),
                                   [targets, moves, logical, halt = run->halt] {
                                       Batch b;
                                       QElapsedTimer spent;
                                       spent.start();
                                       b.outcomes = movePlainBatch(targets, moves, logical, *halt);
                                       b.ms = spent.elapsed();
                                       return b;
                                   }),
                 [this, run, steps, moves](const Batch& b) {
                     run->movesAhead.removeFirst();
                     // The next batch takes about kPlainBatchMs at this pace.
                     const qint64 perItemUs =
                         std::max<qint64>(1, b.ms * 1000 / std::max<qsizetype>(1, b.outcomes.size()));
                     run->batchSize = int(std::clamp<qint64>(kPlainBatchMs * 1000 / perItemUs, 1, kPlainBatchMax));
                     recordPlainMoves(run, steps, moves, b.outcomes);
                     // The next steps start from the event loop, so the tree
                     // and the status line are shown between batches; once,
                     // when two batches come back before it runs (else the
                     // run would go on, or end, twice). The last batch ends
                     // the run at once: the views then show its end.
                     if (run->nextQueued)
                         return;
                     if (run->movesAhead.isEmpty() && run->next >= run->plan.steps.size()) {
                         runNext(run);
                         return;
                     }
                     run->nextQueued = true;
                     QTimer::singleShot(0, notifier(), [this, run] {
                         run->nextQueued = false;
                         runNext(run);
                     });
                 });
}

void TrashState::recordPlainMoves(const std::shared_ptr<CleanRun>& run, const QList<int>& steps,
                                  const QList<CleanRunPlainMove>& moves, const QList<CleanRunOutcome>& outcomes)
{
    QList<TreeEffect> effects;
    QList<RemovedItem> removedNow;
    QList<HistoryEntry> journaled;
    QList<HistoryEntry> unjournaled;
    for (int k = 0; k < outcomes.size(); ++k) {
        const CleanStep& w = run->plan.steps[steps[k]];
        const CleanRunOutcome& o = outcomes[k];
        if (!o.ok || !o.entry) {
            if (noteFailure(run, w, moves[k].name, o))
                effects.append(TreeEffect::removal(w.node));
            continue;
        }
        const HistoryEntry& e = *o.entry;
        for (const QString& p : o.performed.trashPaths)
            run->result.trashed.append(QUrl::fromLocalFile(p));
        if (w.node->parent)
            removedNow.append(removedItemOf(w, e.path, w.node->parent, e.trashPath, moves[k].before));
        effects.append(TreeEffect::removal(w.node));
        run->freed += e.size;
        run->result.freed = run->freed;
        (o.journaled ? journaled : unjournaled).append(e);
    }
    if (!removedNow.isEmpty())
        removed.update([&](QList<RemovedItem>& list) { list.append(removedNow); });
    context().apply(effects);
    adopt(journaled);
    // Moved but not on record yet (the journal failed): kept in the history
    // in memory, saved with it at the latest when the window closes.
    record(unjournaled);
}

// A step that failed, told in the run's result; true when its item was
// removed behind our back since the scan (it is then told as gone, and the
// caller lets the tree follow the disk).
bool TrashState::noteFailure(const std::shared_ptr<CleanRun>& run, const CleanStep& step, const QString& name,
                             const CleanRunOutcome& outcome)
{
    if (outcome.vanished) {
        if (!step.childOfEmptied)
            run->goneNames.append(name);
        return true;
    }
    if (step.childOfEmptied)
        ++run->inUseByOS;
    else
        run->result.errors.append(cleanRunFailureLine(name, outcome.sentence));
    return false;
}

void TrashState::recordSuccess(const std::shared_ptr<CleanRun>& run, const CleanStep& step, const QString& path,
                               int64_t before, const QStringList& trashPaths)
{
    // A tool's clean that put the item in the Trash instead is the move it was.
    if (step.effect == TreeEffect::Kind::Replace && !trashPaths.isEmpty()) {
        recordSuccess(run, step.movedToTrash(), path, before, trashPaths);
        return;
    }
    FileNode* node = step.node;
    const CleanAction action = step.action;
    const bool admin = action == CleanAction::AdminTrash;
    if (!admin) {
        for (const QString& p : trashPaths)
            run->result.trashed.append(QUrl::fromLocalFile(p));
    }
    // Files other hard links keep release nothing: the freed figure counts
    // only what really left the disk's use.
    const int64_t kept = std::exchange(run->keptByLinks, 0);
    std::optional<QString> trashPath;
    if (admin && run->adminPlaces.contains(node->pathBytes()))
        trashPath = run->adminPlaces.value(node->pathBytes());
    else if (!admin && !trashPaths.isEmpty())
        trashPath = trashPaths.first();
    auto continueRun = [this, run] { runNext(run); };

    TreeEffect::Kind effect = step.effect;
    if (effect == TreeEffect::Kind::Replace) {
        // A tool's own clean command: what is left is known by a rescan.
        if (platform::existsNoFollow(path)) {
            const Self self(*this);
            context().refresh(node, [self, run, step, path, before, continueRun] {
                if (!self)
                    return;
                self->trash().recordStep(run, step, path, std::max<int64_t>(0, before - step.node->size), {});
                continueRun();
            });
            return;
        }
        effect = TreeEffect::Kind::Remove;
    }
    // The removed item is what putting back undoes.
    if (effect == TreeEffect::Kind::Remove && node->parent && action != CleanAction::EmptyTrash &&
        step.recordKind() == HistoryEntry::Kind::Trashed)
        addRemoved(step, path, node->parent, trashPath, before);
    else if (action == CleanAction::TrashContents)
        addRemoved(step, path, node, trashPath, before);
    context().apply(effect == TreeEffect::Kind::Remove ? TreeEffect::removal(node) : TreeEffect::emptied(node));

    int64_t bytes = before;
    if (action == CleanAction::Trash)
        bytes = std::max<int64_t>(0, before - kept);
    else if (action == CleanAction::TrashContents)
        bytes = std::max<int64_t>(0, before - node->size - kept);
    else if (action == CleanAction::EmptyTrash)
        bytes = std::max<int64_t>(0, before - node->size);
    recordStep(run, step, path, bytes, trashPath);
    // The next item starts from the event loop, so the tree and the status
    // line are shown between items.
    QTimer::singleShot(0, notifier(), continueRun);
}

void TrashState::addRemoved(const CleanStep& step, const QString& path, FileNode* parent,
                            const std::optional<QString>& trashPath, int64_t size)
{
    const RemovedItem r = removedItemOf(step, path, parent, trashPath, size);
    removed.update([&](QList<RemovedItem>& list) { list.append(r); });
}

RemovedItem TrashState::removedItemOf(const CleanStep& step, const QString& path, FileNode* parent,
                                      const std::optional<QString>& trashPath, int64_t size) const
{
    RemovedItem r;
    r.node = step.node;
    r.parent = parent;
    r.tree = context().tree();
    r.path = path;
    r.pathBytes = step.pathBytes;
    if (trashPath)
        r.trashURL = QUrl::fromLocalFile(*trashPath);
    r.action = step.action;
    r.size = size;
    return r;
}

void TrashState::recordStep(const std::shared_ptr<CleanRun>& run, const CleanStep& step, const QString& path,
                            int64_t bytes, const std::optional<QString>& trashPath)
{
    run->freed += bytes;
    run->result.freed = run->freed;
    const HistoryEntry::Kind kind = step.recordKind();
    // A move is always recorded (it can be put back); emptying the Trash
    // and a tool's clean only when they freed something.
    if (kind != HistoryEntry::Kind::Trashed && bytes < 1)
        return;
    const QString name = step.action == CleanAction::EmptyTrash ? QStringLiteral("Trash") : step.node->name();
    const bool admin = step.action == CleanAction::AdminTrash;
    if (admin && run->adminEntries.contains(step.pathBytes)) {
        adopt({run->adminEntries.take(step.pathBytes)});  // journaled when the moves came back
        return;
    }
    record(kind == HistoryEntry::Kind::Trashed ? HistoryEntry::make(name, path, bytes, kind, trashPath, admin)
                                               : HistoryEntry::make(name, path, bytes, kind));
    if (journalFailed())
        run->halt->store(true);  // not on record: nothing more moves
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
    if (run->halt->load())
        result.errors.prepend(HistoryJournal::diskFullSentence());

    saveHistory();  // the run's entries, merged at its end
    run->status->over = true;
    cleanStatus.set(QString());
    cleaning.set(false);
    if (!run->quiet || !result.errors.isEmpty())
        cleanResult.set(result);
    else
        context().addFreed(run->freed);
    context().refreshVolumes();
    const Self self(*this);
    QTimer::singleShot(0, notifier(), [self] {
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
    const std::shared_ptr<const TrashIndex> index = trashIndex();
    if (const RemovedItem* r = index->removedAt(path))
        o.removed = *r;
    if (const HistoryEntry* e = index->latestAt(path))
        o.entry = *e;
    return o;
}

}  // namespace korvane
