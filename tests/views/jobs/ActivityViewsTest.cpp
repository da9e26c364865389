/*
 * Drives the activity button, its tray and a job footer through a real AppState with fake
 * services. Each test changes the state or clicks a button and reads the widgets straight after,
 * without running the event loop, so the views have to follow the state at once. Clicks are also
 * checked in the other direction, by what they leave in the state.
 */
#include "model/trash/TrashState.h"
#include "views/jobs/ActivityButton.h"
#include "views/jobs/ActivityModel.h"
#include "views/jobs/ActivityTray.h"
#include "views/jobs/JobFooter.h"
#include "views/jobs/JobRow.h"

#include "model/guards/GuardsState.h"
#include "model/state/StateTestSupport.h"
#include "views/style/Popover.h"
#include "views/style/ProgressLine.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct ActivityViews : ::testing::Test {
    test::StateFakes fakes;
    AppState state{test::fakeServices(fakes)};

    // Returns a copy that shares its id with the job in the state. Later changes do not reach the
    // copy, so tests use it for the id and read the rest from state.jobs().
    Job addRunning(Job::Area area, int total)
    {
        Job j;
        j.area = area;
        j.title = QStringLiteral("Merging duplicates");
        j.total = total;
        state.addJob(j);
        return j;
    }
};

}  // namespace

TEST_F(ActivityViews, ButtonHiddenWithoutJobsAndClosingMarksSeen)
{
    QWidget window;
    // The window is the parent and deletes the button, so there is no delete here.
    auto* button = new ActivityButton(state, &window);
    window.show();
    EXPECT_FALSE(button->isVisible());

    const Job job = addRunning(Job::Area::duplicates(), 4);
    EXPECT_TRUE(button->isVisible());
    // Nothing is done yet, but the label counts the item in work, so 0 of 4 reads 1/4.
    EXPECT_EQ(button->labelText(), QStringLiteral("Merging 1/4"));

    CleanResult r;
    r.freed = 10;
    state.finishJob(job.id, r, 4);
    state.trash().cleanResult.set(std::nullopt);
    // Done only while some finished job is unseen (finishJob may already show it).
    QList<Job> jobs = state.jobs();
    // Edits a copy of the list and sets it back whole, because the views learn of a change only
    // through set().
    jobs[0].seen = false;
    state.jobs.set(jobs);
    state.guards().growth.set({Growth{QStringLiteral("/home/x/Downloads"), 1, 2, {}}});
    state.guards().growthSeen.set(false);
    // An unseen result is waiting as well, and growth wins over it.
    EXPECT_EQ(button->labelText(), QStringLiteral("1 growing fast"));

    button->toggle();
    ASSERT_TRUE(button->isOpen());
    ASSERT_NE(button->popover(), nullptr);
    // The second toggle closes the popover, and closing is what marks both the growth and the job
    // as seen.
    button->toggle();
    EXPECT_FALSE(button->isOpen());
    EXPECT_TRUE(state.guards().growthSeen());
    EXPECT_TRUE(state.jobs().front().seen);
    EXPECT_EQ(button->labelText(), QString());  // the quiet tray symbol
}

TEST_F(ActivityViews, TrayRowsStopDetailsAndClear)
{
    const Job first = addRunning(Job::Area::duplicates(), 0);
    const Job second = addRunning(Job::Area::compress(), 5);
    ActivityTray tray(state);
    ASSERT_EQ(tray.rows().size(), 2);
    EXPECT_EQ(tray.rows().front()->job().id, second.id);  // newest first
    EXPECT_EQ(tray.clearButton(), nullptr);

    // Stop changes the text and disables the button at once.
    QPushButton* stop = tray.rows().front()->stopButton();
    stop->click();
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(stop->text(), QStringLiteral("Stopping after this one…"));
    // The job is last in the state but first in the tray, hence back() here and front() above.
    EXPECT_TRUE(state.jobs().back().stopping);

    // A running job with total 0 shows an empty bar out of 1.
    state.updateJob(first.id, QStringLiteral("Looking…"), 0);
    EXPECT_EQ(tray.rows().back()->statusText(), QStringLiteral("Looking…"));

    state.trash().cleanResult.set(CleanResult{});  // another result is shown: the job's waits in the tray
    // Finished with 2 of its 5 items done, which is what makes the summary below say it stopped.
    state.finishJob(second.id, CleanResult{}, 2);
    ASSERT_EQ(tray.rows().size(), 2);
    EXPECT_EQ(tray.rows().front()->summaryText(), QStringLiteral("Stopped after 2 of 5"));
    ASSERT_NE(tray.clearButton(), nullptr);

    // The shown result is cleared first, so that a value there after the click can only come from
    // Details.
    state.trash().cleanResult.set(std::nullopt);
    tray.rows().front()->detailsButton()->click();
    EXPECT_TRUE(state.trash().cleanResult().has_value());
    EXPECT_TRUE(state.jobs().back().seen);

    tray.clearButton()->click();
    // Clearing takes away finished jobs only; the first one still runs and stays.
    ASSERT_EQ(tray.rows().size(), 1);
    EXPECT_EQ(tray.rows().front()->job().id, first.id);
    EXPECT_EQ(tray.clearButton(), nullptr);
}

TEST_F(ActivityViews, FooterFollowsItsJob)
{
    const Job job = addRunning(Job::Area::worth(), 0);
    JobFooter footer(state, job);
    EXPECT_EQ(footer.progress()->maximum(), 1);
    EXPECT_EQ(footer.progress()->value(), 0);

    QList<Job> jobs = state.jobs();
    // updateJob() is given a status and a done count but no total, so the total is changed in the
    // list itself.
    jobs[0].total = 4;
    state.jobs.set(jobs);
    state.updateJob(job.id, QStringLiteral("Moving “Film.mov”"), 3);
    EXPECT_EQ(footer.statusText(), QStringLiteral("Moving “Film.mov”"));
    EXPECT_EQ(footer.progress()->maximum(), 4);
    EXPECT_EQ(footer.progress()->value(), 3);

    footer.stopButton()->click();
    EXPECT_FALSE(footer.stopButton()->isEnabled());
    EXPECT_EQ(footer.stopButton()->text(), QStringLiteral("Stopping after this one…"));
    // The click must reach the state too, since shouldStop() answers from there for this job's id.
    EXPECT_TRUE(state.shouldStop(job.id));
}
