#pragma once
// One job in the activity tray: a spinner or outcome symbol, the title, and
// either the progress with a stop link or the outcome with "Details".
#include "model/jobs/Job.h"

#include <QWidget>

class QPushButton;

namespace korvane {

class AppState;
class Label;
class ProgressLine;
class Spinner;

class JobRow : public QWidget {
    Q_OBJECT
public:
    JobRow(AppState& state, const Job& job, QWidget* parent = nullptr);
    // Redraws from a newer copy of the same job.
    void setJob(const Job& job);
    const Job& job() const { return m_job; }

    QPushButton* stopButton() const { return m_stop; }
    QPushButton* detailsButton() const { return m_details; }
    QString statusText() const;
    QString summaryText() const;

private:
    AppState& m_state;
    Job m_job;
    Spinner* m_spinner = nullptr;
    QWidget* m_symbol = nullptr;
    Label* m_title = nullptr;
    ProgressLine* m_progress = nullptr;
    Label* m_status = nullptr;
    QPushButton* m_stop = nullptr;
    Label* m_summary = nullptr;
    QPushButton* m_details = nullptr;
};

}  // namespace korvane
