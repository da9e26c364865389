#pragma once
// The decisions of the activity button, the tray and the job footer, as plain
// functions of the jobs and the growth list, so they are tested without a
// window.
#include "model/guards/SizeSnapshot.h"
#include "model/jobs/Job.h"
#include "views/style/Theme.h"

#include <QList>
#include <QString>
#include <optional>

namespace korvane::activity {

// What the toolbar button shows.
struct ButtonLabel {
    enum class Form { Hidden, Running, Done, Idle, Growth };
    Form form = Form::Hidden;
    QString symbol;              // empty while a spinner stands in its place
    Token token = Token::text2;  // the symbol's colour
    QString text;                // may be empty (the idle tray symbol)
};

ButtonLabel buttonLabel(const QList<Job>& jobs, const QList<Growth>& growth, bool growthSeen);

inline constexpr const char* buttonTooltip = "Activity: running tasks and what grew fast";

// One line telling how a finished job went ("1.2 GB freed · 2 didn't work").
QString summary(const Job& job, const CleanResult& result);

// The stop button's text; it is disabled while `stopping`.
QString stopText(bool stopping);

// Progress maximum that never divides by zero.
inline int progressMaximum(int total) { return total > 0 ? total : 1; }

// The first job of `area` still running: what a feature panel's footer shows.
std::optional<Job> runningJob(const QList<Job>& jobs, const Job::Area& area);

// "Clear finished" is offered while some job has a result.
bool hasFinished(const QList<Job>& jobs);

// The tray's rows, newest job first.
QList<Job> trayOrder(const QList<Job>& jobs);

}  // namespace korvane::activity
