// The folder compression job: the ticked folders are compressed one after
// the other off the main thread, the job's status line follows the current
// folder's progress (polled every 0.3 s), each folder that saved space gets a
// history line and shrinks in the tree, and the folder leaves the proposals.
#include "model/shrink/ShrinkInPlace.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/jobs/Job.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/FeatureContext.h"
#include "model/state/FutureWatch.h"
#include "model/state/StateServices.h"
#include "model/state/TreeEffect.h"
#include "model/trash/TrashState.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {
constexpr int kCompressPollMs = 300;
}  // namespace

// Each step of one job shares this through the callbacks, so it outlives the call to compress().
// The index is both the next folder to take and the number of folders done.
struct DuplicatesState::CompressRun {
    QUuid jobId;
    QList<CompressFolder> folders;
    int index = 0;
    int64_t saved = 0;
    CleanResult result;
};

// Starts a job only when at least one folder has a node that is not in use and no other compress
// job runs. Otherwise it returns before touching any state, so the ticks stay as they were.
void DuplicatesState::compress(const QList<CompressFolder>& folders)
{
    QList<CompressFolder> kept;
    for (const CompressFolder& f : folders) {
        if (f.node && !context().inUse(f.node->path()))
            kept.append(f);
    }
    if (kept.isEmpty() || jobRunning(true))
        return;
    Job job;
    job.area = Job::Area::compress();
    const int n = int(kept.size());
    job.title = QStringLiteral("Compressing %1 folder%2").arg(n).arg(n == 1 ? "" : "s");
    job.total = n;
    for (const CompressFolder& f : kept)
        job.paths.append(f.node->path());
    context().addJob(job);
    // Only the folders the job took lose their tick; one skipped because it is in use stays
    // ticked.
    m_shrink.compressSelected.update([&](QSet<QUuid>& ids) {
        for (const CompressFolder& f : kept)
            ids.remove(f.id);
    });

    auto run = std::make_shared<CompressRun>();
    run->jobId = job.id;
    run->folders = kept;
    run->result.headline = QStringLiteral("saved");
    run->result.changedDisk = true;
    compressNext(run);
}

// Handles one folder and is called again from that folder's finish callback, so two folders are
// never compressed at once. A stop request on the job is looked at here, between folders.
void DuplicatesState::compressNext(const std::shared_ptr<CompressRun>& run)
{
    if (run->index >= run->folders.size() || context().shouldStop(run->jobId))
        return finishCompress(run);
    const CompressFolder folder = run->folders.at(run->index);
    // Each folder gets a fresh progress object, so its counts start over. The pool writes to it,
    // the timer reads it, and its cancelled flag is checked when the folder is done.
    auto progress = std::make_shared<CompressProgress>();
    m_shrink.compressProgress.set(progress);

    const QString name = folder.node->name();
    const int i = run->index;
    const int n = int(run->folders.size());
    QPointer<StateNotifier> owner(notifier());
    const QUuid jobId = run->jobId;
    // The text counts from one and the job from zero: for the first of three folders, i is 0, so
    // the line says "1 of 3" while updateJob is told that 0 are done.
    auto report = [this, owner, progress, name, i, n, jobId] {
        if (!owner)
            return;
        const CompressProgress::Counts c = progress->counts();
        const QLocale locale;
        context().updateJob(jobId,
                         QStringLiteral("Compressing %1 (%2 of %3): %4 of %5 files · %6 saved")
                             .arg(name)
                             .arg(i + 1)
                             .arg(n)
                             .arg(locale.toString(c.done), locale.toString(c.total), Fmt::bytes(c.saved)),
                         i);
    };
    // Reported once by hand, as the timer's first tick comes only after 300 ms.
    report();
    auto* poll = new QTimer(notifier());
    poll->setInterval(kCompressPollMs);
    QObject::connect(poll, &QTimer::timeout, poll, report);
    poll->start();

    const QByteArray path = folder.node->pathBytes();
    // The pool gets its own copy of the function, so it never reads the member from another
    // thread.
    const auto work = compressFolder;
    whenFinished(notifier(), QtConcurrent::run([work, path, progress] {
                     Shrinker::sweepLeftoverCopiesOnce(path);  // a killed run's copies and records first
                     // A negative answer becomes 0 and is treated below as nothing saved.
                     return std::max<int64_t>(0, work(path, *progress));
                 }),
                 [this, run, folder, progress, poll](int64_t saved) {
                     poll->stop();
                     poll->deleteLater();
                     if (saved > 0) {
                         run->saved += saved;
                         // The result carries the running total, so it is right whenever the job
                         // ends: 5 MB and then 3 MB leave 8 MB freed.
                         run->result.freed = run->saved;
                         addHistory(folder.node->name(), folder.node->path(), saved, true);
                         // The tree can change while the pool works, so the folder's size is
                         // lowered only if its node is still part of it.
                         if (context().isInTree(folder.node))
                             context().apply(TreeEffect::smaller(folder.node, saved));
                     }
                     const QUuid id = folder.id;
                     // The proposal goes even when the folder saved nothing, and is found by id
                     // because the list may have changed meanwhile.
                     m_shrink.compressItems.update([&](QList<CompressFolder>& list) {
                         list.removeIf([&](const CompressFolder& f) { return f.id == id; });
                     });
                     // Counted before the cancel check, so a folder cancelled midway is included
                     // in the number passed to finishJob.
                     ++run->index;
                     if (progress->cancelled())
                         return finishCompress(run);
                     compressNext(run);
                 });
}

// The one way out of a started job, whether the folders ran out, a stop was asked for or the
// current folder was cancelled.
void DuplicatesState::finishCompress(const std::shared_ptr<CompressRun>& run)
{
    m_shrink.compressProgress.set(nullptr);
    run->result.note = QStringLiteral(
        "Nothing was deleted or changed: every file is exactly as it was and opens as always. Your computer unpacks "
        "them on the fly. A file that gets edited is stored uncompressed again.");
    m_trash.saveHistory();  // the run's entries, merged at its end
    context().finishJob(run->jobId, run->result, run->index);
    context().refreshVolumes();
}

}  // namespace korvane
