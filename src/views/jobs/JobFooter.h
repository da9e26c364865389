#pragma once
// The status strip at the foot of a feature panel while its job runs: the
// progress, the job's status and a stop button. The panel picks the job with
// activity::runningJob(jobs, area) and shows its own content again once that
// answers nothing.
#include "model/jobs/Job.h"

#include <QWidget>

class QPushButton;

namespace korvane {

class AppState;
class Label;
class ProgressLine;

class JobFooter : public QWidget {
    Q_OBJECT
public:
    JobFooter(AppState& state, const Job& job, QWidget* parent = nullptr);

    const Job& job() const { return m_job; }
    QPushButton* stopButton() const { return m_stop; }
    ProgressLine* progress() const { return m_progress; }
    QString statusText() const;

private:
    void show(const Job& job);

    AppState& m_state;
    Job m_job;
    ProgressLine* m_progress = nullptr;
    Label* m_status = nullptr;
    QPushButton* m_stop = nullptr;
};

}  // namespace korvane
