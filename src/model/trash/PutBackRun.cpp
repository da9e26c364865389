// The put back run: put backs queue and move in batches on one mover
// thread, as a clean's plain moves do. Each batch comes back to the main
// thread once: the removed items, the tree, the freed totals, the risk
// verdicts and the history change once per batch (the history file is
// written at most every two seconds, HistoryBook, and at the end), and its
// items' Trash records go to a second thread, removed there while the
// mover moves the next batch. Once the queue is done and every record gone,
// the outcome is told, then the Trash is measured and the volumes refreshed.
#include "model/scan/Fmt.h"
#include "model/state/FeatureContext.h"
#include "model/state/FutureWatch.h"
#include "model/state/TreeEffect.h"
#include "model/trash/HistoryJournal.h"
#include "model/trash/PutBackIntents.h"
#include "model/trash/PutBackJob.h"
#include "model/trash/PutBackNotice.h"
#include "model/trash/TrashState.h"
#include "platform/NoReplaceMove.h"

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
constexpr int kPutBackBatchMax = 128;  // the last batch's views and records follow soon after its moves
// Settled intents are forgotten in one rewrite of their file per this many.
constexpr int kPutBackForgetEvery = 512;
constexpr int kPutBackBatchMs = 50;
// On the mover or queued behind it: enough that the mover never waits for
// the window's thread to hand it the next batch.
constexpr int kPutBackBatchesAhead = 4;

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
    int removing = 0;      // batches whose Trash records are being removed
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

void TrashState::enqueuePutBacks(QList<PutBackJob> jobs)
{
    if (jobs.isEmpty())
        return;
    if (!m_putBackRun)
        m_putBackRun = std::make_shared<PutBackRun>();
    const std::shared_ptr<PutBackRun> run = m_putBackRun;
    run->told = false;
    if (run->queue.isEmpty()) {
        // A run's first jobs become its queue as they are: moving a
        // thousand of them one by one into new memory costs more than that.
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            if (run->queued.contains(jobs.at(i).trashPath))
                jobs.removeAt(i--);  // asked twice: moved once
            else
                run->queued.insert(jobs.at(i).trashPath);
        }
        run->queue = std::move(jobs);
        run->head = 0;
    } else {
        for (PutBackJob& job : jobs) {
            const qsizetype before = run->queued.size();
            run->queued.insert(job.trashPath);
            if (run->queued.size() != before)
                run->queue.append(std::move(job));
        }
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
        // The queue's last batch removes its records itself, so the run
        // ends with it; the ones before leave theirs to a second thread.
        const TrashRecords records =
            run->head >= run->queue.size() ? TrashRecords::AfterEachMove : TrashRecords::LeftToCaller;
        for (PutBackJob& job : jobs) {
            for (qsizetype i : byTrashPath.value(job.trashPath)) {
                HistoryEntry e = hist.at(i);
                e.restored = true;
                job.restored.append(e);
            }
            // Their lines are written here, while the mover moves the batch
            // before: after each move, the mover only appends them.
            if (!job.restored.isEmpty())
                job.restoredLines = HistoryJournal::entryLines(job.restored);
            if (job.route == PutBackJob::Route::Removed)
                job.intentLineEnd = PutBackIntents::plan(job.trashPath, job.to).lineEnd;
        }
        ++run->moving;
        const Self self(*this);
        whenFinished(notifier(),
                     QtConcurrent::run(&putBackMover(),
                                       [jobs, records] {
                                           QElapsedTimer spent;
                                           spent.start();
                                           QList<PutBackDone> done = putBackBatch(jobs, records);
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
    QList<QByteArray> records;  // Trash records of the items back, to remove
    QStringList recordsOf;      // their Trash paths: settled once the records are gone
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
        if (!d.formerTrashPath.isEmpty()) {
            records.append(d.formerTrashPath);
            if (d.journaled)
                recordsOf.append(job.trashPath);
        } else if (d.journaled) {
            settled.append(job.trashPath);
        }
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
    if (!records.isEmpty())
        removePutBackRecords(run, records, recordsOf);
    // Forgotten on the mover, after the batches before it: one write for
    // many batches (each write is a sync of the disk).
    if (settled.size() >= kPutBackForgetEvery)
        (void)QtConcurrent::run(&putBackMover(), [paths = std::exchange(settled, {})] { PutBackIntents::forget(paths); });
    if (run->stopped) {
        for (qsizetype i = run->head; i < run->queue.size(); ++i)
            run->queued.remove(run->queue.at(i).trashPath);
        run->head = run->queue.size();
    }
    // The last batch ends the run as soon as its Trash records are gone: the
    // history's restored marks, their save and the outcome come together.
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
    // Told once everything asked is back and its Trash record gone.
    if (m_putBackRun != run || run->moving > 0 || run->removing > 0 || run->head < run->queue.size())
        return;
    if (std::exchange(run->told, true))
        return;  // told already
    // The history file is written beside the totals' own write; the
    // outcome is told once both are done.
    saveHistoryBeside([&] {
        if (!run->settled.isEmpty())
            (void)QtConcurrent::run(&putBackMover(), [paths = std::exchange(run->settled, {})] { PutBackIntents::forget(paths); });
        if (const int64_t unfreed = std::exchange(run->unfreed, 0); unfreed > 0)
            context().addFreed(-unfreed);
    });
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
    // The Trash's new measure comes in the event loop's next turn.
    QTimer::singleShot(0, notifier(), [self = Self(*this), run] {
        if (self)
            self->trash().endPutBacks(run);
    });
}

void TrashState::removePutBackRecords(const std::shared_ptr<PutBackRun>& run, const QList<QByteArray>& records,
                                      const QStringList& trashPaths)
{
    ++run->removing;
    whenFinished(notifier(),
                 QtConcurrent::run(&putBackRecordRemover(), [records] { platform::forgetTrashRecords(records); }),
                 [self = Self(*this), run, trashPaths] {
                     --run->removing;
                     // Their intents can go now: a put back cut off before
                     // its record went is settled at the next start.
                     run->settled += trashPaths;
                     if (self)
                         self->trash().finishPutBacks(run);
                 });
}

void TrashState::endPutBacks(const std::shared_ptr<PutBackRun>& run)
{
    // Put backs asked for since the outcome was told keep the run going.
    if (m_putBackRun != run || !run->told || run->removing > 0 || run->moving > 0 || run->head < run->queue.size())
        return;
    measureTrash();
    context().refreshVolumes();
    m_putBackRun.reset();
}

}  // namespace korvane
