/*
 * Drives the job list of AppState through its life: adding, progress, stopping, finishing, showing
 * a result and clearing. A job is built with makeJob(), handed to addJob() and from then on
 * addressed by its id, so later calls work on the state's entry rather than on the local Job.
 * Finishing feeds two other places, the running total of freed bytes and the result held by the
 * trash state, which takes one result at a time. The tests start from services with the outside
 * world switched off, so the list changes just through the calls they make.
 */
#include "ai/AIError.h"
#include "app/RealServices.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "platform/DesktopNotifications.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

StateServices quietServices()
{
    // Starting from the real services keeps the fields not named here working as in the app. The
    // lines below replace those that would bring in volumes, cloud drives, notifications, a
    // background loop or an AI backend.
    StateServices s = realServices();
    s.listVolumes = [] { return QList<VolumeInfo>(); };
    s.cloudDrives = [] { return QList<CloudDrive>(); };
    s.notifications.reset();
    s.arguments = {QStringLiteral("korvane")};
    s.runEvictionLoop = false;
    // The return type has to be spelled out: a lambda that does nothing but throw is deduced to
    // return void and would not fit a function returning a backend.
    s.makeBackend = []() -> std::unique_ptr<AIBackend> { throw AIError::notConfigured(QStringLiteral("AI not configured")); };
    s.detectCLIIfNeeded = [] {};
    return s;
}

Job makeJob(Job::Area area, QStringList paths, int total = 1)
{
    Job j;
    j.area = area;
    j.title = QStringLiteral("Work");
    j.total = total;
    // Takes the list by value and moves it, so callers can pass a braced list without a further
    // copy.
    j.paths = std::move(paths);
    return j;
}

CleanResult freed(int64_t bytes)
{
    CleanResult r;
    r.freed = bytes;
    return r;
}

}  // namespace

TEST(Jobs, InUseMatchesSameInsideAndContainingPathsOfRunningJobsOnly)
{
    AppState state(quietServices());
    const Job job = makeJob(Job::Area::duplicates(), {QStringLiteral("/a/b")});
    state.addJob(job);
    const struct {
        const char* path;
        bool inUse;
    } cases[] = {
        {"/a/b", true},      // the item itself
        {"/a", true},        // a folder the job works inside
        {"/a/b/c", true},    // an item inside what the job works on
        {"/a/bc", false},    // a sibling whose name merely extends it
        {"/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state.inUse(QString::fromLatin1(c.path)), c.inUse) << c.path;
    // Finishing releases the path although the job stays in the list as finished. A path held
    // after this point would keep the item blocked with no work going on.
    state.finishJob(job.id, freed(0), 1);
    EXPECT_FALSE(state.inUse(QStringLiteral("/a/b")));
}

TEST(Jobs, FinishCountsFreedBytesOnceAndShowsTheResultWhenNothingElseIs)
{
    AppState state(quietServices());
    const Job job = makeJob(Job::Area::compress(), {QStringLiteral("/p")});
    state.addJob(job);
    const CleanResult result = freed(500);
    state.finishJob(job.id, result, 1);
    EXPECT_EQ(state.totalFreed(), 500);
    // No result was showing, so this one goes up at once and the job counts as seen. The id
    // comparison proves it is the same result, not merely one with equal bytes.
    ASSERT_TRUE(state.trash().cleanResult().has_value());
    EXPECT_EQ(state.trash().cleanResult()->id, result.id);
    EXPECT_TRUE(state.jobs().first().seen);
    // Showing it again counts nothing again.
    state.trash().cleanResult.set(std::nullopt);
    // The sheet was emptied first so that this call has something to put up. Bytes are counted in
    // finishJob(), which is why the total remains 500 and doesn't become 1000.
    state.showJobResult(job.id);
    EXPECT_EQ(state.totalFreed(), 500);
    // An unknown identifier changes nothing and counts nothing.
    state.finishJob(QUuid::createUuid(), freed(900), 1);
    EXPECT_EQ(state.totalFreed(), 500);
    EXPECT_EQ(state.jobs().size(), 1);
}

TEST(Jobs, FinishWhileAnotherSheetIsUpStaysUnseen)
{
    AppState state(quietServices());
    const CleanResult shown = freed(0);
    // A result is already up before the job ends. finishJob() must leave it there, mark the job
    // unseen, and still add its 10 bytes to the total, since counting doesn't depend on showing.
    state.trash().cleanResult.set(shown);
    const Job job = makeJob(Job::Area::worth(), {QStringLiteral("/m")});
    state.addJob(job);
    state.finishJob(job.id, freed(10), 1);
    EXPECT_EQ(state.trash().cleanResult()->id, shown.id);
    EXPECT_FALSE(state.jobs().first().seen);
    EXPECT_EQ(state.totalFreed(), 10);
    state.markJobsSeen();
    EXPECT_TRUE(state.jobs().first().seen);
}

TEST(Jobs, KeepsAtMostFiveFinishedJobs)
{
    AppState state(quietServices());
    state.trash().cleanResult.set(freed(0));  // keep results off the sheet
    QList<QUuid> ids;
    for (int i = 0; i < 5; ++i) {
        Job j = makeJob(Job::Area::shrink(ShrinkInfo::Kind::Photo), {QStringLiteral("/f%1").arg(i)});
        ids.append(j.id);
        state.addJob(j);
        state.finishJob(j.id, freed(0), 1);
    }
    // This job never finishes, so it must not count towards the limit of five nor be pushed out by
    // it.
    const Job running = makeJob(Job::Area::duplicates(), {QStringLiteral("/r")});
    state.addJob(running);
    const Job last = makeJob(Job::Area::compress(), {QStringLiteral("/z")});
    state.addJob(last);
    state.finishJob(last.id, freed(0), 1);
    QList<QUuid> now;
    for (const Job& j : state.jobs())
        now.append(j.id);
    // With last, six jobs have finished and the oldest, ids[0], drops out. Five finished jobs and
    // the running one remain, six entries in the order they were added.
    EXPECT_EQ(now, (QList<QUuid>{ids[1], ids[2], ids[3], ids[4], running.id, last.id}));
    state.clearFinishedJobs();
    ASSERT_EQ(state.jobs().size(), 1);
    EXPECT_EQ(state.jobs().first().id, running.id);
}

TEST(Jobs, StopAndProgress)
{
    AppState state(quietServices());
    auto progress = std::make_shared<CompressProgress>();
    state.shrink().compressProgress.set(progress);
    const Job job = makeJob(Job::Area::compress(), {QStringLiteral("/c")}, 4);
    state.addJob(job);
    EXPECT_FALSE(state.shouldStop(job.id));
    // An unknown id answers stop, so work whose job is no longer listed ends instead of running on
    // with nobody to report to.
    EXPECT_TRUE(state.shouldStop(QUuid::createUuid()));
    state.updateJob(job.id, QStringLiteral("Compressing “c”"), 2);
    EXPECT_EQ(state.jobs().first().status, "Compressing “c”");
    // The label names the item being worked on, one more than the number done: 2 done of 4 reads
    // 3/4.
    EXPECT_EQ(state.jobs().first().shortLabel(), "Compressing 3/4");
    state.stopJob(job.id);
    EXPECT_TRUE(state.shouldStop(job.id));
    // stopJob() reaches beyond the job's own flag and cancels the compress progress held by the
    // shrink state. The test keeps a shared pointer to the same object, so it sees the change.
    EXPECT_TRUE(progress->cancelled());
    state.showJobResult(job.id);  // still running: nothing
    EXPECT_FALSE(state.trash().cleanResult().has_value());
}

TEST(Jobs, ShortLabels)
{
    const struct {
        Job::Area area;
        int done, total;
        const char* label;
    } cases[] = {
        {Job::Area::worth(), 0, 1, "Moving…"},
        {Job::Area::duplicates(), 4, 4, "Merging 4/4"},
        {Job::Area::duplicates(), 2, 12, "Merging 3/12"},
        {Job::Area::shrink(ShrinkInfo::Kind::Audio), 0, 0, "Shrinking…"},
    };
    // The number shown is done plus one, held at the total: 2 of 12 gives 3/12, while 4 of 4 stays
    // 4/4 and never reads 5/4. With a total of 1 or 0 there is no useful count, and the label is
    // the verb with an ellipsis.
    for (const auto& c : cases) {
        Job j = makeJob(c.area, {}, c.total);
        j.done = c.done;
        EXPECT_EQ(j.shortLabel(), QString::fromUtf8(c.label));
    }
    // The kind is part of an area's identity, so video and photo shrinking are told apart even
    // though both are shrink areas.
    EXPECT_NE(Job::Area::shrink(ShrinkInfo::Kind::Video), Job::Area::shrink(ShrinkInfo::Kind::Photo));
}
