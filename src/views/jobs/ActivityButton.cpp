/*
 * Shows a button that mirrors the background jobs and folder growth, and keeps track of whether
 * its popover is open. Relevant state changes run refresh(), which gets form, icon and text from
 * activity::buttonLabel and applies them to the child widgets. Clicks reach setOpen() through
 * toggle(), and the popover's closed signal reaches it directly, so both ways of closing mark jobs
 * and growth as seen.
 */
#include "views/jobs/ActivityButton.h"

#include "model/guards/GuardsState.h"
#include "model/state/AppState.h"
#include "views/jobs/ActivityModel.h"
#include "views/jobs/ActivityTray.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Popover.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane {

ActivityButton::ActivityButton(AppState& state, QWidget* parent) : QPushButton(parent), m_state(state)
{
    Style::setRole(this, Style::Role::Secondary);
    setToolTip(QString::fromUtf8(activity::buttonTooltip));
    setAccessibleName(QStringLiteral("Activity"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s10, 0, Space::s10, 0);
    row->setSpacing(Space::s6);
    m_spinner = new Spinner(12, this);
    m_symbol = new QLabel(this);
    m_text = new Label(QString(), TextStyle::callout, Token::text, this);
    m_text->setFont(Theme::digits(TextStyle::callout));
    for (QWidget* w : {static_cast<QWidget*>(m_spinner), m_symbol, static_cast<QWidget*>(m_text)}) {
        // The children lie on top of the button and would otherwise take the mouse presses meant
        // for it.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(w, 0, Qt::AlignVCenter);
    }
    connect(this, &QPushButton::clicked, this, &ActivityButton::toggle);
    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        // The signal passes the address of the value that changed, so comparing addresses filters
        // out unrelated changes.
        if (which == &m_state.jobs || which == &m_state.guards().growth || which == &m_state.guards().growthSeen)
            refresh();
    });
    refresh();
}

QString ActivityButton::labelText() const
{
    // isVisibleTo() ignores whether the window is on screen, so the text can be read before the
    // button is first shown.
    return m_text->isVisibleTo(this) ? m_text->text() : QString();
}

void ActivityButton::refresh()
{
    using Form = activity::ButtonLabel::Form;
    const auto label = activity::buttonLabel(m_state.jobs(), m_state.guards().growth(), m_state.guards().growthSeen());
    setVisible(label.form != Form::Hidden);
    // The popover hangs from this button, so it goes when the button hides.
    if (label.form == Form::Hidden && m_popover)
        m_popover->close();
    m_spinner->setVisible(label.form == Form::Running);
    m_symbol->setVisible(!label.symbol.isEmpty());
    if (!label.symbol.isEmpty())
        Icons::bind(m_symbol, label.symbol, 16, label.token);
    m_text->setVisible(!label.text.isEmpty());
    m_text->setText(label.text);
    // The size hint depends on which children are visible, so the surrounding layout has to ask
    // for it again.
    updateGeometry();
}

QSize ActivityButton::sizeHint() const
{
    // QPushButton's own hint would measure its text and icon, which are unset here, so the inner
    // layout is measured instead. The width never drops below the height.
    const QSize inner = layout() ? layout()->sizeHint() : QSize();
    return {std::max(inner.width(), Style::height(Style::Size::Regular)), Style::height(Style::Size::Regular)};
}

void ActivityButton::toggle()
{
    setOpen(!m_open);
}

void ActivityButton::setOpen(bool open)
{
    // Also ends re-entry: m_open changes before the popover is closed below, so a closed signal
    // raised by that call returns here.
    if (open == m_open)
        return;
    m_open = open;
    if (open) {
        m_popover = new Popover(window());
        // A press on this button while the tray is open only closes the tray.
        m_popover->setAttribute(Qt::WA_NoMouseReplay);
        // The popover deletes itself on closing; the QPointer then turns null instead of dangling.
        m_popover->setAttribute(Qt::WA_DeleteOnClose);
        m_popover->setPopoverWidth(ActivityTray::kWidth);
        m_popover->setMaximumContentHeight(ActivityTray::kMaxHeight);
        m_popover->setContent(new ActivityTray(m_state));
        connect(m_popover, &Popover::closed, this, [this] { setOpen(false); });
        m_popover->showFor(this, Qt::BottomEdge);
        return;
    }
    if (m_popover) {
        Popover* pop = m_popover;
        // Emptied before close(), so code run by that call finds no popover here.
        m_popover = nullptr;
        pop->close();
    }
    m_state.markJobsSeen();
    if (!m_state.guards().growthSeen())
        m_state.guards().growthSeen.set(true);
}

}  // namespace korvane
