/*
 * Shows one job's progress, status and stop button, and follows that job by id through changes to
 * the job list. The constructor, the stop click and the state's change signal all go through
 * show(), which stores the job and updates the widgets from it. If the job leaves the list, the
 * last values stay on display.
 */
#include "views/jobs/JobFooter.h"

#include "model/state/AppState.h"
#include "views/jobs/ActivityModel.h"
#include "views/style/Label.h"
#include "views/style/ProgressLine.h"
#include "views/style/Style.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

JobFooter::JobFooter(AppState& state, const Job& job, QWidget* parent) : QWidget(parent), m_state(state), m_job(job)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s6);
    m_progress = new ProgressLine(this);
    column->addWidget(m_progress);
    m_status = new Label(QString(), TextStyle::caption, Token::text2, this);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Caps the wrapped status at two lines, so a long one cannot push the footer taller.
    m_status->setMaximumHeight(QFontMetrics(Theme::font(TextStyle::caption)).lineSpacing() * 2);
    column->addWidget(m_status);
    m_stop = new QPushButton(this);
    Style::setRole(m_stop, Style::Role::Secondary);
    Style::setSize(m_stop, Style::Size::Small);
    column->addWidget(m_stop, 0, Qt::AlignHCenter);

    connect(m_stop, &QPushButton::clicked, this, [this] {
        // Shown as stopping before stopJob() runs, so the button is already disabled and any newer
        // job data that call brings is not overwritten.
        m_job.stopping = true;
        show(m_job);
        m_state.stopJob(m_job.id);
    });
    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which != &m_state.jobs)
            return;
        for (const Job& j : m_state.jobs())
            if (j.id == m_job.id)
                show(j);
    });
    show(job);
}

QString JobFooter::statusText() const
{
    return m_status->text();
}

void JobFooter::show(const Job& job)
{
    m_job = job;
    // A total of 0 gives the range 0 to 1 with the value at 0; 5 done of 4 is clamped to 4.
    const int max = activity::progressMaximum(job.total);
    m_progress->setRange(0, max);
    m_progress->setValue(std::clamp(job.done, 0, max));
    m_status->setText(job.status);
    m_stop->setText(activity::stopText(job.stopping));
    m_stop->setEnabled(!job.stopping);
}

}  // namespace korvane
