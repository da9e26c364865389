/*
 * Lists background jobs and fast-growing folders in one column and keeps it in step with the
 * application state. On a change, structureKey() is compared with the key stored by the last
 * rebuild(). A different key builds the column anew; an equal one only hands fresh job data to the
 * existing rows through refreshRows(). Progress updates therefore leave the widgets in place.
 */
#include "views/jobs/ActivityTray.h"

#include "model/guards/GuardsState.h"
#include "model/state/AppState.h"
#include "views/advisor/CleanupRows.h"
#include "views/jobs/ActivityModel.h"
#include "views/jobs/JobRow.h"
#include "views/style/Divider.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

ActivityTray::ActivityTray(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    // The popover around the tray already gives 16 of padding.
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Space::s12);
    // 340 less 16 on both sides leaves 308 px for the content.
    setMinimumWidth(kWidth - 2 * 16);
    rebuild();
    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which != &m_state.jobs && which != &m_state.guards().growth)
            return;
        if (structureKey() != m_key)
            rebuild();
        else
            refreshRows();
    });
}

// One running and one finished job with a single growth folder give "<id>r<id>f|<path>" and a line
// break. The letter matters because a job that finishes must force a rebuild: that is when "Clear
// finished" may have to appear.
QString ActivityTray::structureKey() const
{
    QString key;
    for (const Job& job : m_state.jobs())
        key += job.id.toString() + (job.running() ? QLatin1Char('r') : QLatin1Char('f'));
    key += QLatin1Char('|');
    for (const Growth& g : m_state.guards().growth())
        key += g.path + QLatin1Char('\n');
    return key;
}

void ActivityTray::refreshRows()
{
    const QList<Job>& jobs = m_state.jobs();
    // Matched by id, not position, because the rows run opposite to the job list: with three jobs,
    // row 0 shows the last one.
    for (JobRow* row : m_rows)
        for (const Job& job : jobs)
            if (job.id == row->job().id)
                row->setJob(job);
}

void ActivityTray::rebuild()
{
    m_key = structureKey();
    // The row list and button pointer are reset along with the widgets, so the accessors do not
    // return ones awaiting deletion.
    m_rows.clear();
    m_clear = nullptr;
    m_growthRows = 0;
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // Deletion is deferred because a click on "Clear finished" changes the jobs and can lead
        // back here while that button is still handling its signal. The stretch at the end has no
        // widget, so only its item is deleted.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }

    const QList<Job>& jobs = m_state.jobs();
    const QList<Growth>& growth = m_state.guards().growth();
    if (!jobs.isEmpty()) {
        m_column->addWidget(new Label(QStringLiteral("Tasks"), TextStyle::headline, Token::text, this));
        for (const Job& job : activity::trayOrder(jobs)) {
            auto* row = new JobRow(m_state, job, this);
            m_rows.append(row);
            m_column->addWidget(row);
        }
        if (activity::hasFinished(jobs)) {
            m_clear = new QPushButton(QStringLiteral("Clear finished"), this);
            Style::setRole(m_clear, Style::Role::Link);
            Style::setSize(m_clear, Style::Size::Small);
            m_clear->setFont(Theme::font(TextStyle::caption));
            connect(m_clear, &QPushButton::clicked, this, [this] { m_state.clearFinishedJobs(); });
            m_column->addWidget(m_clear, 0, Qt::AlignLeft);
        }
    }
    if (!jobs.isEmpty() && !growth.isEmpty())
        m_column->addWidget(hairline(this));
    if (!growth.isEmpty()) {
        // The heading and its subtitle get a widget of their own, since the emptying loop above
        // deletes widgets but does not descend into nested layouts.
        auto* headBox = new QWidget(this);
        auto* head = new QVBoxLayout(headBox);
        head->setContentsMargins(0, 0, 0, 0);
        head->setSpacing(Space::s2);
        head->addWidget(new Label(QStringLiteral("Growing fast"), TextStyle::headline, Token::text, headBox));
        auto* sub = new Label(QStringLiteral("These got a lot bigger since your last scan."), TextStyle::caption,
                              Token::text2, headBox);
        sub->setWordWrap(true);
        head->addWidget(sub);
        m_column->addWidget(headBox);
        for (const Growth& g : growth) {
            m_column->addWidget(new GrowthRow(m_state, g, this));
            ++m_growthRows;
        }
    }
    // Takes up spare height, so the rows stay together at the top.
    m_column->addStretch(1);
    adjustSize();
}

}  // namespace korvane
