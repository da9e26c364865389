// The merge job: every extra copy of every usable group becomes a clone of
// the group's kept copy, one copy at a time off the main thread. History is
// written after each copy that freed space, so a job that dies midway has
// recorded what it did; a stop request ends the job between groups.
#include "model/duplicates/DuplicateResolver.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/jobs/Job.h"
#include "model/shrink/ShrinkInPlace.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"
#include "model/state/FutureWatch.h"
#include "model/trash/TrashState.h"

#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

struct DuplicatesState::MergeRun {
    QUuid jobId;
    QList<DuplicateGroup> groups;
    int group = 0;       // index into groups
    int copy = 0;        // index into the group's extras
    bool groupFailed = false;
    CleanResult result;
};

namespace {
struct MergeOutcome {
    int64_t privateSize = 0;
    std::optional<QString> failure;
    HistoryEntry entry;  // its history entry, recorded in the journal under this id
};
}  // namespace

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
    for (const DuplicateGroup& g : usable) {
        job.paths.append(g.keeper()->path());
        for (FileNode* extra : g.extras())
            job.paths.append(extra->path());
    }
    context().addJob(job);

    auto run = std::make_shared<MergeRun>();
    run->jobId = job.id;
    run->groups = usable;
    run->result.headline = QStringLiteral("freed, and every copy is still there");
    run->result.changedDisk = true;
    mergeNext(run);
}

void DuplicatesState::mergeNext(const std::shared_ptr<MergeRun>& run)
{
    if (run->group >= run->groups.size())
        return finishMerge(run);
    const DuplicateGroup& g = run->groups.at(run->group);
    const QList<FileNode*> extras = g.extras();
    if (run->copy == 0) {
        if (context().shouldStop(run->jobId))
            return finishMerge(run);
        context().updateJob(run->jobId, QStringLiteral("Merging copies of ") + g.keeper()->name() + QStringLiteral("…"),
                        run->group);
    }
    if (run->copy >= extras.size()) {
        if (!run->groupFailed) {
            // Its copies stay, sharing their storage: counted before the
            // group leaves the list, so the empty list can say so.
            dupSharedGroups.set(dupSharedGroups() + 1);
            const QUuid id = g.id;
            dupGroups.update([&](QList<DuplicateGroup>& list) {
                list.removeIf([&](const DuplicateGroup& x) { return x.id == id; });
            });
        }
        ++run->group;
        run->copy = 0;
        run->groupFailed = false;
        return mergeNext(run);
    }

    FileNode* extra = extras.at(run->copy);
    const QByteArray keeperPath = g.keeper()->pathBytes();
    const QByteArray copyPath = extra->pathBytes();
    const double mtime = g.mtimes.value(extra, extra->mtime);
    const int64_t scanSize = extra->size;
    const auto merge = mergeCopy;
    const auto sizeOf = privateSizeOf;
    const QString name = extra->name();
    const QString path = extra->path();
    whenFinished(notifier(), QtConcurrent::run([=] {
                     MergeOutcome out;
                     out.privateSize = sizeOf(copyPath, scanSize);
                     Shrinker::sweepLeftoverCopiesOnce(copyPath.left(std::max<qsizetype>(1, copyPath.lastIndexOf('/'))));
                     out.entry = HistoryEntry::make(name, path, out.privateSize, HistoryEntry::Kind::Merged);
                     const auto swap = [&] { merge(keeperPath, copyPath, mtime); };
                     try {
                         // Nothing freed gets no entry, so no record either.
                         if (out.privateSize > 0)
                             DuplicateResolver::recorded(out.entry, copyPath, swap);
                         else
                             swap();
                     } catch (const DuplicateResolver::Failure& f) {
                         out.failure = f.description();
                     } catch (const std::exception& e) {
                         out.failure = QString::fromUtf8(e.what());
                     }
                     return out;
                 }),
                 [this, run](MergeOutcome out) {
                     if (out.failure) {
                         run->result.errors.append(*out.failure);
                         run->groupFailed = true;
                     } else {
                         run->result.freed += out.privateSize;
                         if (out.privateSize > 0)
                             m_trash.record(out.entry);
                     }
                     ++run->copy;
                     mergeNext(run);
                 });
}

void DuplicatesState::finishMerge(const std::shared_ptr<MergeRun>& run)
{
    run->result.note =
        QStringLiteral("Nothing was deleted or moved. Identical copies now share the same storage on your disk.");
    m_trash.saveHistory();  // the run's entries, merged at its end
    context().finishJob(run->jobId, run->result, run->group);
    context().refreshVolumes();
}

}  // namespace korvane
