/*
 * Shows one job as a row that holds two sets of widgets, one for a running job and one for a
 * finished job, built once and then only shown or hidden. The constructor lays them out and ends
 * in setJob, which also takes each newer copy of the job, so what is visible is decided in that
 * one place. Both links work through the job's id: they hand it to the state and leave the real
 * work there.
 */
#include "views/jobs/JobRow.h"

#include "model/state/AppState.h"
#include "views/jobs/ActivityModel.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/ProgressLine.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

JobRow::JobRow(AppState& state, const Job& job, QWidget* parent) : QWidget(parent), m_state(state), m_job(job)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s10);

    auto* iconColumn = new QWidget(this);
    iconColumn->setFixedWidth(16);
    auto* iconLayout = new QVBoxLayout(iconColumn);
    iconLayout->setContentsMargins(0, 2, 0, 0);
    // Spinner and symbol share one column of fixed width, and setJob shows exactly one of them, so
    // the title keeps its place when the job ends.
    m_spinner = new Spinner(16, iconColumn);
    m_symbol = new QLabel(iconColumn);
    iconLayout->addWidget(m_spinner);
    iconLayout->addWidget(m_symbol);
    iconLayout->addStretch(1);
    row->addWidget(iconColumn, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(Space::s4);
    m_title = new Label(QString(), TextStyle::callout, Token::text, this);
    m_title->setTextStyle(TextStyle::callout, QFont::Medium);
    m_title->setWordWrap(true);
    column->addWidget(m_title);

    m_progress = new ProgressLine(this);
    column->addWidget(m_progress);
    m_status = new Label(QString(), TextStyle::caption, Token::text2, this);
    m_status->setWordWrap(true);
    // At most two lines.
    m_status->setMaximumHeight(QFontMetrics(Theme::font(TextStyle::caption)).lineSpacing() * 2);
    column->addWidget(m_status);
    m_stop = captionLink(activity::stopText(false), this);
    column->addWidget(m_stop, 0, Qt::AlignLeft);

    m_summary = new Label(QString(), TextStyle::caption, Token::text2, this);
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);
    m_details = captionLink(QStringLiteral("Details"), this);
    column->addWidget(m_details, 0, Qt::AlignLeft);
    row->addLayout(column, 1);

    connect(m_stop, &QPushButton::clicked, this, [this] {
        // The text and the disabled state change at once, before the state answers.
        m_job.stopping = true;
        setJob(m_job);
        m_state.stopJob(m_job.id);
    });
    connect(m_details, &QPushButton::clicked, this, [this] { m_state.showJobResult(m_job.id); });
    // This comes last because setJob writes to the widgets made above.
    setJob(job);
}

void JobRow::setJob(const Job& job)
{
    // After a click on stop, job is m_job itself. The assignment then changes nothing, and the
    // lines below read the stopping flag that was just set.
    m_job = job;
    const bool running = job.running();
    m_title->setText(job.title);
    m_spinner->setVisible(running);
    m_symbol->setVisible(!running);
    m_progress->setVisible(running);
    m_status->setVisible(running);
    m_stop->setVisible(running);
    m_summary->setVisible(!running);
    m_details->setVisible(!running);
    if (running) {
        m_progress->setRange(0, activity::progressMaximum(job.total));
        // Keeps the value inside the range: with a maximum of 10, a done of 12 shows as 10 and -1
        // as 0.
        m_progress->setValue(std::clamp(job.done, 0, activity::progressMaximum(job.total)));
        m_status->setText(job.status);
        m_stop->setText(activity::stopText(job.stopping));
        m_stop->setEnabled(!job.stopping);
    } else {
        // A job that no longer runs must have its result set, since this branch dereferences it. A
        // single error is enough for the orange triangle.
        const bool clean = job.result->errors.isEmpty();
        Icons::bind(m_symbol, clean ? QStringLiteral("checkmark.circle.fill")
                                    : QStringLiteral("exclamationmark.triangle.fill"),
                    16, clean ? Token::green : Token::orange);
        m_summary->setText(activity::summary(job, *job.result));
    }
}

QString JobRow::statusText() const
{
    return m_status->text();
}

QString JobRow::summaryText() const
{
    return m_summary->text();
}

}  // namespace korvane
