// The background jobs' bookkeeping: which items running jobs use, progress,
// stopping, finishing (freed bytes counted once) and the finished list.
#include "model/state/AppState.h"

#include "model/cloud/CloudFiles.h"
#include "model/state/FeatureState.h"
#include "model/trash/TrashState.h"

namespace korvane {

namespace {
// Keeps the list of background jobs from start to finish. The methods that change a job edit a
// copy of the list and set it back in one step, so a change made to the copy alone has no effect.
// Workers report through updateJob and finishJob and ask shouldStop whether to go on, while inUse
// tells others which paths are taken.
constexpr int kFinishedKept = 5;

// True in both directions: a job on "/a/b" blocks its parent "/a" as well as "/a/b/c" inside it.
bool overlaps(const QString& jobPath, const QString& asked)
{
    // Plain text: "/a/bc" is not inside "/a/b".
    return jobPath == asked || jobPath.startsWith(asked + QLatin1Char('/')) ||
           asked.startsWith(jobPath + QLatin1Char('/'));
}
}  // namespace

QList<Job> AppState::runningJobs() const
{
    QList<Job> out;
    for (const Job& j : jobs()) {
        if (j.running())
            out.append(j);
    }
    return out;
}

bool AppState::inUse(const QString& path) const
{
    for (const Job& j : jobs()) {
        if (!j.running())
            continue;
        for (const QString& p : j.paths) {
            if (overlaps(p, path))
                return true;
        }
    }
    for (const FeatureState* part : m_parts) {
        if (part->inUse(path))
            return true;
    }
    return false;
}

bool AppState::shouldStop(const QUuid& id) const
{
    for (const Job& j : jobs()) {
        if (j.id == id)
            return j.stopping;
    }
    // An id no longer in the list answers true, so work whose job has been removed is told to
    // stop.
    return true;
}

void AppState::addJob(const Job& job)
{
    jobs.update([&](QList<Job>& list) { list.append(job); });
}

void AppState::updateJob(const QUuid& id, const QString& status, int done)
{
    QList<Job> list = jobs();
    for (Job& j : list) {
        if (j.id == id) {
            j.status = status;
            j.done = done;
            jobs.set(list);
            return;
        }
    }
}

void AppState::finishJob(const QUuid& id, const CleanResult& result, int done)
{
    QList<Job> list = jobs();
    Job* job = nullptr;
    for (Job& j : list) {
        if (j.id == id)
            job = &j;
    }
    // An unknown id ends here, before anything is counted as freed.
    if (!job)
        return;
    job->result = result;
    job->done = done;
    countFreed(result);
    // The result is shown at once only if no other result is on display and no clean is pending.
    // Otherwise the job stays unseen until showJobResult or markJobsSeen.
    const bool showNow = !trash().cleanResult() && !trash().pendingClean();
    if (showNow)
        job->seen = true;
    int finished = 0;
    for (const Job& j : list)
        finished += j.running() ? 0 : 1;
    if (finished > kFinishedKept) {
        // Drops the first finished job in list order, so a sixth brings the count back to five.
        // Removal can invalidate the job pointer, so edits through it must come before this.
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list.at(i).running()) {
                list.removeAt(i);
                break;
            }
        }
    }
    jobs.set(list);
    if (showNow)
        trash().cleanResult.set(result);  // already counted above
}

void AppState::stopJob(const QUuid& id)
{
    QList<Job> list = jobs();
    for (Job& j : list) {
        if (j.id != id)
            continue;
        j.stopping = true;
        const Job stopping = j;
        // Stored before the parts are told, so shouldStop already answers true for this job when
        // jobStopping runs.
        jobs.set(list);
        CloudFiles::cancelDownloads();
        for (FeatureState* part : m_parts)
            part->jobStopping(stopping);
        return;
    }
}

void AppState::showJobResult(const QUuid& id)
{
    QList<Job> list = jobs();
    for (Job& j : list) {
        // A job without a result has nothing to show and is left unchanged.
        if (j.id == id && j.result) {
            j.seen = true;
            const CleanResult result = *j.result;
            jobs.set(list);
            trash().cleanResult.set(result);
            return;
        }
    }
}

void AppState::markJobsSeen()
{
    QList<Job> list = jobs();
    for (Job& j : list) {
        if (!j.running())
            j.seen = true;
    }
    jobs.set(list);
}

void AppState::clearFinishedJobs()
{
    QList<Job> list = jobs();
    list.removeIf([](const Job& j) { return !j.running(); });
    jobs.set(list);
}

}  // namespace korvane
