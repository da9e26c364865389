/*
 * Keeps a button in step with the advisor's verdict for one node and opens the popover that
 * explains it. The constructor and later changes of `flagged` lead to sync(), which hides the
 * button or sets its icon; a click leads to openPopover(). The popover is held through a QPointer,
 * which turns null when the popover is destroyed, so the next click opens a new one.
 */
#include "views/results/VerdictButton.h"

#include "model/advisor/AdvisorState.h"
#include "model/state/AppState.h"
#include "views/results/ItemActionsRules.h"
#include "views/results/ResultsActions.h"
#include "views/results/VerdictPopover.h"
#include "views/style/Icons.h"
#include "views/style/Popover.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

namespace korvane {

VerdictButton::VerdictButton(AppState& state, FileNode* node, std::shared_ptr<ResultsActions> actions, QWidget* parent)
    : QPushButton(parent), m_state(state), m_node(node),
      m_actions(actions ? std::move(actions) : ResultsActions::defaults(state))
{
    Style::setRole(this, Style::Role::Borderless);
    Style::setSize(this, Style::Size::Small);
    setToolTip(QStringLiteral("Why? Click to see the reasoning"));
    setAccessibleName(QStringLiteral("Why? Click to see the reasoning"));
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QPushButton::clicked, this, [this] { openPopover(); });
    // The signal names the value that changed; others are skipped.
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_state.advisor().flagged)
            sync();
    });
    sync();
}

void VerdictButton::sync()
{
    const QHash<FileNode*, Verdict>& flags = m_state.advisor().flagged();
    const auto at = flags.constFind(m_node);
    // Covers a null node too, and must come before `*at`, since the end iterator can't be
    // dereferenced.
    if (!m_node || at == flags.constEnd()) {
        m_symbol.clear();
        hide();
        return;
    }
    const ItemActionsRules::VerdictLook look = ItemActionsRules::verdictButtonLook(*at);
    m_symbol = look.symbol;
    Icons::bind(this, look.symbol, Theme::font(TextStyle::caption).pixelSize(), Token(look.hue));
    if (parentWidget())
        show();  // a button without a parent is shown by whoever places it
}

Popover* VerdictButton::popover() const
{
    return m_popover;
}

Popover* VerdictButton::openPopover()
{
    if (m_popover)
        return m_popover;
    if (!m_node)
        return nullptr;
    // In screen coordinates, as the popover's anchor is global.
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    m_popover = VerdictPopover::open(m_state, m_actions, m_node, anchor, this);
    return m_popover;
}

}  // namespace korvane
