/*
 * Checks the plain functions that turn the job list and the growth list into the activity button's
 * label, a finished job's summary and the order of the tray. They take their input as arguments,
 * so no window or app state is needed. Small helpers build running and finished jobs, and tables
 * hold the cases.
 */
#include "views/jobs/ActivityModel.h"

#include "model/scan/Fmt.h"

#include <gtest/gtest.h>

using namespace korvane;
using Form = activity::ButtonLabel::Form;

namespace {

// The id is not set here, yet tests find jobs by it, so they read it from the job they made.
Job running(Job::Area area, int done = 0, int total = 0)
{
    Job j;
    j.area = area;
    j.title = QStringLiteral("Job");
    j.done = done;
    j.total = total;
    return j;
}

// What makes a job finished is its result, not done reaching total. The seen flag then decides
// whether it still asks for attention.
Job finished(bool seen, int64_t freed = 0, QStringList errors = {})
{
    Job j = running(Job::Area::duplicates(), 3, 3);
    CleanResult r;
    r.freed = freed;
    r.errors = errors;
    j.result = r;
    j.seen = seen;
    return j;
}

Growth grew(const QString& path)
{
    return {path, 1000, 5000, {}};
}

}  // namespace

TEST(ActivityLabel, FormsFollowJobsAndGrowth)
{
    struct Case {
        const char* what;
        QList<Job> jobs;
        QList<Growth> growth;
        bool growthSeen;
        Form form;
        QString text;
        QString symbol;
        Token token;
    };
    const QString tray = QStringLiteral("tray");
    const QString done = QStringLiteral("checkmark.circle.fill");
    const QString up = QStringLiteral("chart.line.uptrend.xyaxis");
    // The rows fix an order of precedence: a running job wins over everything, unseen growth wins
    // over an unseen result, and that wins over the quiet tray symbol. With no jobs and no growth
    // the button is hidden. The counter names the item being worked on, so 2 done of 12 reads
    // 3/12, and a total of 1 gets no counter.
    const Case cases[] = {
        {"nothing at all", {}, {}, true, Form::Hidden, {}, {}, Token::text2},
        {"nothing, unseen growth flag but no growth", {}, {}, false, Form::Hidden, {}, {}, Token::text2},
        {"one compress job over one folder", {running(Job::Area::compress(), 0, 1)}, {}, true, Form::Running,
         QStringLiteral("Compressing…"), {}, Token::text2},
        {"two running jobs", {running(Job::Area::compress()), running(Job::Area::worth())}, {grew("/a")}, false,
         Form::Running, QStringLiteral("2 tasks"), {}, Token::text2},
        {"running beats finished", {finished(false), running(Job::Area::duplicates(), 2, 12)}, {}, true,
         Form::Running, QStringLiteral("Merging 3/12"), {}, Token::text2},
        {"finished and unseen", {finished(false)}, {}, true, Form::Done, QStringLiteral("Done"), done, Token::green},
        {"all seen, growth seen", {finished(true)}, {grew("/a")}, true, Form::Idle, {}, tray, Token::text2},
        {"unseen result but new growth", {finished(false)}, {grew("/a"), grew("/b")}, false, Form::Growth,
         QStringLiteral("2 growing fast"), up, Token::red},
        {"growth only", {}, {grew("/a")}, false, Form::Growth, QStringLiteral("1 growing fast"), up, Token::red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto label = activity::buttonLabel(c.jobs, c.growth, c.growthSeen);
        EXPECT_EQ(label.form, c.form);
        EXPECT_EQ(label.text, c.text);
        EXPECT_EQ(label.symbol, c.symbol);
        EXPECT_EQ(label.token, c.token);
    }
}

// The phrases come in a fixed order, joined by dots: bytes freed, stopped early, errors. Done
// below total means stopped, so 2 of 5 adds a phrase and 3 of 3 does not. “Nothing to save”
// appears only when no other phrase applies, and a headline replaces the word “freed”.
TEST(ActivitySummary, PhrasesOfAFinishedJob)
{
    struct Case {
        const char* what;
        int done, total;
        int64_t freed;
        std::optional<QString> headline;
        int errors;
        QString expected;
    };
    const QString gb = Fmt::bytes(1'200'000'000);
    const Case cases[] = {
        {"nothing happened", 3, 3, 0, std::nullopt, 0, QStringLiteral("Nothing to save")},
        {"only errors", 3, 3, 0, std::nullopt, 3, QStringLiteral("3 didn't work")},
        {"stopped early", 2, 5, 0, std::nullopt, 0, QStringLiteral("Stopped after 2 of 5")},
        {"freed without headline", 3, 3, 1'200'000'000, std::nullopt, 0, gb + QStringLiteral(" freed")},
        {"freed with headline", 3, 3, 1'200'000'000, QStringLiteral("saved by merging"), 0,
         gb + QStringLiteral(" saved by merging")},
        {"everything", 2, 5, 1'200'000'000, std::nullopt, 1,
         gb + QStringLiteral(" freed · stopped after 2 of 5 · 1 didn't work")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job = running(Job::Area::worth(), c.done, c.total);
        CleanResult r;
        r.freed = c.freed;
        r.headline = c.headline;
        // Only the number of errors reaches the summary, so their text does not matter.
        for (int i = 0; i < c.errors; ++i)
            r.errors << QStringLiteral("x");
        EXPECT_EQ(activity::summary(job, r), c.expected);
    }
}

TEST(ActivityModel, FooterJobTrayOrderAndProgress)
{
    Job doneDup = finished(true);
    Job shrinkPhoto = running(Job::Area::shrink(MediaKind::Photo));
    Job shrinkVideo = running(Job::Area::shrink(MediaKind::Video));
    Job dup = running(Job::Area::duplicates());
    const QList<Job> jobs{doneDup, shrinkPhoto, shrinkVideo, dup};

    // A finished job of the area is passed over; the media kind tells shrink jobs apart.
    EXPECT_EQ(activity::runningJob(jobs, Job::Area::duplicates())->id, dup.id);
    EXPECT_EQ(activity::runningJob(jobs, Job::Area::shrink(MediaKind::Video))->id, shrinkVideo.id);
    // No job of this area is in the list, so the result is empty and must be checked before use.
    EXPECT_FALSE(activity::runningJob(jobs, Job::Area::compress()).has_value());

    const QList<Job> order = activity::trayOrder(jobs);
    ASSERT_EQ(order.size(), 4);
    // Jobs are stored oldest first. The tray puts the newest running one at the front and finished
    // ones at the end, even when they are the oldest.
    EXPECT_EQ(order.front().id, dup.id);
    EXPECT_EQ(order.back().id, doneDup.id);

    EXPECT_TRUE(activity::hasFinished(jobs));
    EXPECT_FALSE(activity::hasFinished({dup}));
    // A total of 0 becomes 1, so the bar has a real range and stands empty at value 0.
    EXPECT_EQ(activity::progressMaximum(0), 1);
    EXPECT_EQ(activity::progressMaximum(7), 7);
}
