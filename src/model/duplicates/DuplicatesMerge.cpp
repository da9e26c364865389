// The merge job: every extra copy of every usable group becomes a clone of
// the group's kept copy, off the main thread. The pool merges the groups in
// batches, one copy after the other, and hands back what it did at least
// every kMergeBatchMs; the groups that left the list, their history entries
// and the job's progress are applied once per batch, so the views change
// per batch rather than per group. Each copy's intent is in the history's
// journal before it is swapped, so a job that dies midway has recorded what
// it did; a stop request ends the job between groups.
#include "model/duplicates/DuplicateResolver.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/jobs/Job.h"
#include "model/shrink/ShrinkInPlace.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"
#include "model/state/FutureWatch.h"
#include "model/trash/HistoryJournal.h"
#include "model/trash/TrashState.h"

#include <QElapsedTimer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

namespace korvane {

// What the pool needs of one extra copy, read from the tree on the main
// thread (outside the file-local namespace: the run holds them).
struct MergeCopyWork {
    QByteArray path;
    double mtime = 0;
    int64_t scanSize = 0;
    QString name;
    QString pathText;
};

struct MergeGroupWork {
    QUuid id;
    QString keeperName;
    QByteArray keeperPath;
    QList<MergeCopyWork> copies;
};

namespace {
// A batch ends after this long (the window shows the job going on) or after
// this many groups, whichever comes first.
constexpr int kMergeBatchMs = 100;
constexpr int kMergeBatchMax = 256;

struct MergeOutcome {
    int64_t privateSize = 0;
    std::optional<QString> failure;
    bool notRecorded = false;  // the journal could not be written: nothing more is merged
    HistoryEntry entry;  // its history entry, recorded in the journal under this id
};

using MergeGroupOutcome = QList<MergeOutcome>;  // one per copy, in order

using DupMergeFn = std::function<void(const QByteArray&, const QByteArray&, double)>;
using DupSizeFn = std::function<int64_t(const QByteArray&, int64_t)>;

MergeOutcome mergeOneCopy(const QByteArray& keeperPath, const MergeCopyWork& c, const DupMergeFn& merge,
                          const DupSizeFn& sizeOf)
{
    MergeOutcome out;
    out.privateSize = sizeOf(c.path, c.scanSize);
    Shrinker::sweepLeftoverCopiesOnce(c.path.left(std::max<qsizetype>(1, c.path.lastIndexOf('/'))));
    out.entry = HistoryEntry::make(c.name, c.pathText, out.privateSize, HistoryEntry::Kind::Merged);
    const auto swap = [&] { merge(keeperPath, c.path, c.mtime); };
    try {
        // Nothing freed gets no entry, so no record either.
        if (out.privateSize > 0)
            DuplicateResolver::recorded(out.entry, c.path, swap);
        else
            swap();
    } catch (const DuplicateResolver::Failure& f) {
        out.notRecorded = f.kind() == DuplicateResolver::Failure::Kind::NotRecorded;
        out.failure = f.description();
    } catch (const std::exception& e) {
        out.failure = QString::fromUtf8(e.what());
    }
    return out;
}

// Merges whole groups from `from` on until the batch is full or a stop is
// asked for; a group once begun is always finished. Any thread.
QList<MergeGroupOutcome> mergeGroupBatch(const QList<MergeGroupWork>& groups, int from,
                                         const std::shared_ptr<std::atomic<bool>>& stop, const DupMergeFn& merge,
                                         const DupSizeFn& sizeOf)
{
    QList<MergeGroupOutcome> out;
    QElapsedTimer spent;
    spent.start();
    for (int i = from; i < groups.size() && !stop->load(); ++i) {
        const MergeGroupWork& g = groups.at(i);
        MergeGroupOutcome copies;
        for (const MergeCopyWork& c : g.copies) {
            copies.append(mergeOneCopy(g.keeperPath, c, merge, sizeOf));
            if (copies.last().notRecorded)
                break;
        }
        out.append(copies);
        if (!copies.isEmpty() && copies.last().notRecorded) {
            stop->store(true);  // not on record, not merged: the job stops with the sentence that says so
            break;
        }
        if (spent.elapsed() >= kMergeBatchMs || out.size() >= kMergeBatchMax)
            break;
    }
    return out;
}

// What a batch did: its errors and freed bytes go into `result`; the history
// entries of the copies that freed space, and the groups whose every copy
// was merged (a group with a failed copy stays listed).
struct MergeBatchTally {
    QList<HistoryEntry> entries;
    QSet<QUuid> merged;
};

MergeBatchTally tallyMergeBatch(CleanResult& result, const QList<MergeGroupWork>& groups, int from,
                                const QList<MergeGroupOutcome>& batch)
{
    MergeBatchTally tally;
    for (int k = 0; k < batch.size(); ++k) {
        bool failed = false;
        for (const MergeOutcome& out : batch.at(k)) {
            if (out.failure) {
                result.errors.append(*out.failure);
                failed = true;
            } else {
                result.freed += out.privateSize;
                if (out.privateSize > 0)
                    tally.entries.append(out.entry);
            }
        }
        if (!failed)
            tally.merged.insert(groups.at(from + k).id);
    }
    return tally;
}

MergeGroupWork mergeWorkOf(const DuplicateGroup& g)
{
    MergeGroupWork w;
    w.id = g.id;
    w.keeperName = g.keeper()->name();
    w.keeperPath = g.keeper()->pathBytes();
    for (FileNode* extra : g.extras())
        w.copies.append({extra->pathBytes(), g.mtimes.value(extra, extra->mtime), extra->size, extra->name(),
                         extra->path()});
    return w;
}
}  // namespace

struct DuplicatesState::MergeRun {
    QUuid jobId;
    QList<MergeGroupWork> groups;
    int group = 0;  // the first group not merged yet
    CleanResult result;
    // Set on the main thread as soon as the job is asked to stop; the pool
    // reads it between groups.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::Connection stopWatch;
};

void DuplicatesState::mergeDuplicates(const QList<DuplicateGroup>& groups)
{
    QList<DuplicateGroup> usable;
    for (const DuplicateGroup& g : groups) {
        if (!g.canMerge || !g.keeper())
            continue;
        bool used = false;
        for (FileNode* f : g.files)
            used = used || context().inUse(f->path());
        if (!used)
            usable.append(g);
    }
    if (usable.isEmpty() || jobRunning(false))
        return;

    Job job;
    job.area = Job::Area::duplicates();
    const int n = int(usable.size());
    job.title = QStringLiteral("Merging copies of %1 file%2").arg(n).arg(n == 1 ? "" : "s");
    job.total = n;
    auto run = std::make_shared<MergeRun>();
    for (const DuplicateGroup& g : usable) {
        run->groups.append(mergeWorkOf(g));
        job.paths.append(g.keeper()->path());
        for (const MergeCopyWork& c : run->groups.last().copies)
            job.paths.append(c.pathText);
    }
    context().addJob(job);

    run->jobId = job.id;
    run->result.headline = QStringLiteral("freed, and every copy is still there");
    run->result.changedDisk = true;
    run->stopWatch = QObject::connect(notifier(), &StateNotifier::changed, notifier(), [this, run] {
        if (!run->stop->load() && context().shouldStop(run->jobId))
            run->stop->store(true);
    });
    mergeNext(run);
}

void DuplicatesState::mergeNext(const std::shared_ptr<MergeRun>& run)
{
    if (run->group >= run->groups.size() || context().shouldStop(run->jobId) || run->stop->load())
        return finishMerge(run);
    context().updateJob(run->jobId,
                        QStringLiteral("Merging copies of ") + run->groups.at(run->group).keeperName +
                            QStringLiteral("…"),
                        run->group);
    whenFinished(notifier(),
                 QtConcurrent::run([groups = run->groups, from = run->group, stop = run->stop, merge = mergeCopy,
                                    sizeOf = privateSizeOf] { return mergeGroupBatch(groups, from, stop, merge, sizeOf); }),
                 [this, run](const QList<MergeGroupOutcome>& batch) {
                     const MergeBatchTally tally = tallyMergeBatch(run->result, run->groups, run->group, batch);
                     run->group += int(batch.size());
                     m_trash.record(tally.entries);
                     if (m_trash.journalFailed()) {
                         run->stop->store(true);  // not on record: nothing more is merged
                         if (!run->result.errors.contains(HistoryJournal::diskFullSentence()))
                             run->result.errors.append(HistoryJournal::diskFullSentence());
                     }
                     if (!tally.merged.isEmpty()) {
                         // Their copies stay, sharing their storage: counted
                         // before the groups leave the list, so the empty
                         // list can say so.
                         int64_t apart = 0, together = 0;
                         for (const DuplicateGroup& g : dupGroups()) {
                             if (tally.merged.contains(g.id)) {
                                 apart += g.size * int64_t(g.files.size());
                                 together += g.size;
                             }
                         }
                         dupSharedApart.set(dupSharedApart() + apart);
                         dupSharedTogether.set(dupSharedTogether() + together);
                         dupSharedGroups.set(dupSharedGroups() + int(tally.merged.size()));
                         dupGroups.update([&](QList<DuplicateGroup>& list) {
                             list.removeIf([&](const DuplicateGroup& x) { return tally.merged.contains(x.id); });
                         });
                     }
                     mergeNext(run);
                 });
}

void DuplicatesState::finishMerge(const std::shared_ptr<MergeRun>& run)
{
    QObject::disconnect(run->stopWatch);
    run->result.note =
        QStringLiteral("Nothing was deleted or moved. Identical copies now share the same storage on your disk.");
    m_trash.saveHistory();  // the run's entries, merged at its end
    context().finishJob(run->jobId, run->result, run->group);
    context().refreshVolumes();
}

}  // namespace korvane
