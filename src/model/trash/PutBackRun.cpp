// The put back run: put backs queue and move in batches on one mover
// thread, as a clean's plain moves do. Each batch comes back to the main
// thread once: the removed items, the tree, the freed totals, the risk
// verdicts and the history change once per batch (the history file is
// written at most every two seconds, HistoryBook, and at the end); the
// Trash is measured, the volumes refreshed and the outcome told once the
// queue is done.
#include "model/scan/Fmt.h"
#include "model/state/FeatureContext.h"
#include "model/state/FutureWatch.h"
#include "model/state/TreeEffect.h"
#include "model/trash/PutBackIntents.h"
#include "model/trash/PutBackJob.h"
#include "model/trash/PutBackNotice.h"
#include "model/trash/TrashState.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace korvane {

namespace {

// The first batch is small, so a single put back, or the first items of
// many, come back at once; the next ones grow while a batch takes under
// kPutBackBatchMs.
constexpr int kPutBackBatchFirst = 16;
constexpr int kPutBackBatchMax = 512;
constexpr int kPutBackBatchMs = 50;
constexpr int kPutBackBatchesAhead = 2;  // moving, and queued behind it

QString putBackFolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return Fmt::tilde(slash <= 0 ? QStringLiteral("/") : path.left(slash));
}

}  // namespace

struct TrashState::PutBackRun {
    QList<PutBackJob> queue;
    qsizetype head = 0;    // the next job to hand to the mover
    QSet<QString> queued;  // Trash paths queued or moving: asked twice, moved once
    int moving = 0;        // batches on the mover
    int batchSize = kPutBackBatchFirst;
    bool pumpQueued = false;
    QStringList errors;    // told in one error result at the end
    QList<PutBackNotice::Landing> landed;  // Trash items: told in the notice
    QStringList noticeFailures;
    int64_t unfreed = 0;   // taken off the freed totals once, at the end
    QStringList settled;   // on record in the journal: their intents can go
    bool stopped = false;  // the journal couldn't be written
    bool told = false;     // the outcome was told: nothing queued since
};

void TrashState::enqueuePutBacks(const QList<PutBackJob>& jobs)
{
    if (jobs.isEmpty())
        return;
    if (!m_putBackRun)
        m_putBackRun = std::make_shared<PutBackRun>();
    const std::shared_ptr<PutBackRun> run = m_putBackRun;
    run->told = false;
    for (const PutBackJob& job : jobs) {
        if (run->queued.contains(job.trashPath))
            continue;
        run->queued.insert(job.trashPath);
        run->queue.append(job);
    }
    pumpPutBacks(run);
}

void TrashState::pumpPutBacks(const std::shared_ptr<PutBackRun>& run)
{
    if (run->moving >= kPutBackBatchesAhead || run->head >= run->queue.size()) {
        if (run->moving == 0)
            finishPutBacks(run);
        return;
    }
    // The history entries each item's put back marks restored, found once
    // per batch.
    QHash<QString, QList<qsizetype>> byTrashPath;
    const QList<HistoryEntry>& hist = history();
    for (qsizetype i = 0; i < hist.size(); ++i) {
        const HistoryEntry& e = hist.at(i);
        if (e.trashPath && !e.restored && !e.madeUp)
            byTrashPath[*e.trashPath].append(i);
    }
    while (run->moving < kPutBackBatchesAhead && run->head < run->queue.size()) {
        const qsizetype n = std::min<qsizetype>(run->batchSize, run->queue.size() - run->head);
        QList<PutBackJob> jobs = run->queue.mid(run->head, n);
        run->head += n;
        for (PutBackJob& job : jobs) {
            for (qsizetype i : byTrashPath.value(job.trashPath)) {
                HistoryEntry e = hist.at(i);
                e.restored = true;
                job.restored.append(e);
            }
        }
        ++run->moving;
        const Self self(*this);
        whenFinished(notifier(),
                     QtConcurrent::run(&putBackMover(),
                                       [jobs] {
                                           QElapsedTimer spent;
                                           spent.start();
                                           QList<PutBackDone> done = putBackBatch(jobs);
                                           return std::make_pair(done, spent.elapsed());
                                       }),
                     [self, run, jobs](const std::pair<QList<PutBackDone>, qint64>& b) {
                         if (self)
                             self->trash().applyPutBacks(run, jobs, b.first, b.second);
                     });
    }
}

void TrashState::applyPutBacks(const std::shared_ptr<PutBackRun>& run, const QList<PutBackJob>& jobs,
                               const QList<PutBackDone>& done, qint64 ms)
{
    --run->moving;
    // The next batch doubles while this one took under kPutBackBatchMs (its
    // one write of intents, a sync of the disk, counts once per batch).
    if (ms < kPutBackBatchMs)
        run->batchSize = std::min(kPutBackBatchMax, run->batchSize * 2);

    QSet<QUuid> backIds;
    QList<TreeEffect> effects;
    QList<HistoryEntry> journaled, unjournaled;
    QStringList& settled = run->settled;
    int64_t& unfreed = run->unfreed;
    auto checks = trashChecks();
    const qsizetype checksBefore = checks.size();
    for (qsizetype k = 0; k < jobs.size(); ++k) {
        const PutBackJob& job = jobs.at(k);
        run->queued.remove(job.trashPath);
        if (k >= done.size()) {
            run->stopped = true;  // never tried: the journal stopped the batch
            continue;
        }
        const PutBackDone& d = done.at(k);
        if (d.skipped)
            continue;
        if (!d.ok) {
            (job.route == PutBackJob::Route::Loose ? run->noticeFailures : run->errors).append(d.error);
            settled.append(job.trashPath);
            continue;
        }
        if (!d.note.isEmpty())
            run->errors.append(d.note);
        (d.journaled ? journaled : unjournaled).append(job.restored);
        if (d.journaled)
            settled.append(job.trashPath);
        checks.remove(job.trashPath);
        QString landedAt = d.finalPath;
        if (job.route == PutBackJob::Route::Removed) {
            const RemovedItem& item = job.removed;
            landedAt = item.path;
            backIds.insert(item.id);
            unfreed += item.size;
            const bool sameTree = item.tree && item.tree == context().tree();
            if (item.action == CleanAction::TrashContents) {
                if (sameTree && context().isInTree(item.node))
                    context().refresh(item.node);
            } else if (sameTree && item.node && item.parent && !item.node->parent) {
                // A folder put back in this batch holds the next item's place:
                // it goes into the tree first.
                if (!context().isInTree(item.parent) && !effects.isEmpty())
                    context().apply(std::exchange(effects, {}));
                if (context().isInTree(item.parent))
                    effects.append(TreeEffect::returned(item.parent, item.node));
            }
        } else if (job.route == PutBackJob::Route::Entry) {
            landedAt = job.entry.path;
            unfreed += job.entry.size;
        }
        if (job.tellWhere)
            run->landed.append({job.name, putBackFolderOf(landedAt), job.recordedPlace});
    }
    if (!backIds.isEmpty())
        removed.update([&](QList<RemovedItem>& list) {
            list.removeIf([&](const RemovedItem& r) { return backIds.contains(r.id); });
        });
    if (!effects.isEmpty())
        context().apply(effects);
    if (!journaled.isEmpty() || !unjournaled.isEmpty())
        history.update([&](QList<HistoryEntry>& list) {
            m_historyBook.markRestored(list, journaled, true);
            m_historyBook.markRestored(list, unjournaled, false);
        });
    if (checks.size() != checksBefore)
        trashChecks.set(checks);
    // Forgotten on the mover, after the batches before it: one write for
    // many batches (each write is a sync of the disk).
    if (settled.size() >= kPutBackBatchMax)
        (void)QtConcurrent::run(&putBackMover(), [paths = std::exchange(settled, {})] { PutBackIntents::forget(paths); });
    if (run->stopped) {
        for (qsizetype i = run->head; i < run->queue.size(); ++i)
            run->queued.remove(run->queue.at(i).trashPath);
        run->head = run->queue.size();
    }
    // The last batch ends the run at once: the history's restored marks,
    // their save and the outcome come together.
    if (run->moving == 0 && run->head >= run->queue.size()) {
        finishPutBacks(run);
        return;
    }
    // The next batch starts from the event loop, so the views show this one.
    if (std::exchange(run->pumpQueued, true))
        return;
    QTimer::singleShot(0, notifier(), [self = Self(*this), run] {
        run->pumpQueued = false;
        if (self)
            self->trash().pumpPutBacks(run);
    });
}

void TrashState::finishPutBacks(const std::shared_ptr<PutBackRun>& run)
{
    if (m_putBackRun != run || std::exchange(run->told, true))
        return;  // told already
    saveHistory();
    if (std::exchange(run->stopped, false))
        run->errors.append(QStringLiteral("The disk is full, so Korvane stopped putting things back: what came back "
                                          "is on record, the rest is still in the Trash."));
    if (!run->errors.isEmpty()) {
        CleanResult r;
        r.errors = std::exchange(run->errors, {});
        r.changedDisk = true;
        cleanResult.set(r);
    }
    if (!run->landed.isEmpty() || !run->noticeFailures.isEmpty())
        trashNotice.set(PutBackNotice::text(std::exchange(run->landed, {}), std::exchange(run->noticeFailures, {})));
    if (!run->settled.isEmpty())
        (void)QtConcurrent::run(&putBackMover(), [paths = std::exchange(run->settled, {})] { PutBackIntents::forget(paths); });
    if (const int64_t unfreed = std::exchange(run->unfreed, 0); unfreed > 0)
        context().addFreed(-unfreed);
    // The Trash's new measure comes in the event loop's next turn.
    QTimer::singleShot(0, notifier(), [self = Self(*this), run] {
        if (!self)
            return;
        TrashState& trash = self->trash();
        trash.measureTrash();
        self->context().refreshVolumes();
        // Put backs asked for meanwhile keep the run going.
        if (trash.m_putBackRun == run && run->moving == 0 && run->head >= run->queue.size())
            trash.m_putBackRun.reset();
    });
}

}  // namespace korvane
