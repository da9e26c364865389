/*
 * Decides from plain lists of jobs and growth entries what the activity widgets show. buttonLabel
 * ranks the competing states: running jobs first, then unseen growth, then finished jobs not yet
 * seen, then idle. The other functions word a result or pick, test and reorder jobs. Nothing is
 * kept between calls, and jobs are returned as copies that do not follow later changes.
 */
#include "views/jobs/ActivityModel.h"

#include "model/scan/Fmt.h"

#include <algorithm>

namespace korvane::activity {

// With one finished, unseen job and two growth entries, the label reads "2 growing fast"; once
// growthSeen is true, the same lists give "Done". Seen growth alone still gives the idle form, as
// only two empty lists hide the button.
ButtonLabel buttonLabel(const QList<Job>& jobs, const QList<Growth>& growth, bool growthSeen)
{
    using Form = ButtonLabel::Form;
    ButtonLabel label;
    if (jobs.isEmpty() && growth.isEmpty())
        return label;

    // These pointers lead into the caller's list and are used only during this call.
    QList<const Job*> running;
    bool unseen = false;
    for (const Job& job : jobs) {
        if (job.running())
            running.append(&job);
        else if (!job.seen)
            unseen = true;
    }
    if (!running.isEmpty()) {
        label.form = Form::Running;
        label.text = running.size() == 1 ? running.front()->shortLabel()
                                         : QString::number(running.size()) + QStringLiteral(" tasks");
        return label;
    }
    if (growth.isEmpty() || growthSeen) {
        if (unseen) {
            label.form = Form::Done;
            label.symbol = QStringLiteral("checkmark.circle.fill");
            label.token = Token::green;
            label.text = QStringLiteral("Done");
        } else {
            label.form = Form::Idle;
            label.symbol = QStringLiteral("tray");
            label.token = Token::text2;
        }
        return label;
    }
    label.form = Form::Growth;
    label.symbol = QStringLiteral("chart.line.uptrend.xyaxis");
    label.token = Token::red;
    label.text = QString::number(growth.size()) + QStringLiteral(" growing fast");
    return label;
}

// Nothing freed, 3 of 10 done and no errors gives "Stopped after 3 of 10". Nothing freed, all done
// and no errors leaves no phrase, hence "Nothing to save".
QString summary(const Job& job, const CleanResult& result)
{
    QStringList phrases;
    if (result.freed > 0)
        phrases << Fmt::bytes(result.freed) + QLatin1Char(' ') + result.headline.value_or(QStringLiteral("freed"));
    if (job.done < job.total)
        phrases << QStringLiteral("stopped after ") + QString::number(job.done) + QStringLiteral(" of ") +
                       QString::number(job.total);
    if (!result.errors.isEmpty())
        phrases << QString::number(result.errors.size()) + QStringLiteral(" didn't work");
    else if (phrases.isEmpty())
        return QStringLiteral("Nothing to save");
    QString joined = phrases.join(QStringLiteral(" · "));
    // Capitalises a sentence that starts with a word; one that starts with a digit stays as it is.
    if (!joined.isEmpty())
        joined.replace(0, 1, joined.at(0).toUpper());
    return joined;
}

QString stopText(bool stopping)
{
    return stopping ? QStringLiteral("Stopping after this one…") : QStringLiteral("Stop after this one");
}

std::optional<Job> runningJob(const QList<Job>& jobs, const Job::Area& area)
{
    for (const Job& job : jobs)
        if (job.running() && job.area == area)
            return job;
    return std::nullopt;
}

bool hasFinished(const QList<Job>& jobs)
{
    return std::any_of(jobs.begin(), jobs.end(), [](const Job& j) { return !j.running(); });
}

QList<Job> trayOrder(const QList<Job>& jobs)
{
    // Relies on the job list being in starting order, with the newest at the end.
    QList<Job> out(jobs.rbegin(), jobs.rend());
    return out;
}

}  // namespace korvane::activity
