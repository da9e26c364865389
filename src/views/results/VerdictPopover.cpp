/*
 * Shows the verdict on one node with its reason and actions, and hosts that content in a popover.
 * The widget keeps one outer layout and replaces the body inside it whenever the advisor's rules,
 * suggestions or flags change. The static open() creates the popover, gives the content a callback
 * that closes it, and listens for fullRequested to swap the summary for the full explanation. Both
 * views use the same anchor and the same popover.
 */
#include "model/advisor/AdvisorState.h"
#include "views/results/VerdictPopover.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "views/results/ItemActions.h"
#include "views/results/ItemActionsRules.h"
#include "views/results/ResultsActions.h"
#include "views/shell/SmallViews.h"
#include "views/style/Capsule.h"
#include "views/style/Label.h"
#include "views/style/Popover.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

// `node` must not be null, as rebuild() dereferences it at once; VerdictButton checks this before
// it calls open(). `close` is handed on to the item actions at each rebuild.
VerdictPopover::VerdictPopover(AppState& state, std::shared_ptr<ResultsActions> actions, FileNode* node,
                               std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_state(state), m_actions(std::move(actions)), m_node(node), m_close(std::move(close))
{
    // Must exist before rebuild() runs, which adds the body through layout(). It has no margins of
    // its own and outlives each body.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_state.advisor().userRules || which == &m_state.advisor().suggestions || which == &m_state.advisor().flagged)
            rebuild();
    });
}

void VerdictPopover::rebuild()
{
    // Rebuilt from a button's own click: the old content goes once that returns.
    if (m_body) {
        // Hidden at once because deleteLater() waits for the event loop: a layout gives hidden
        // widgets no room, so the old and new bodies don't show together meanwhile.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s12);

    // The suggestion, the keep rule and the flag are read afresh on each rebuild, and all three go
    // into the verdict shown.
    const auto suggestion = m_actions->suggestion(m_node);
    const auto rule = ItemActionsRules::coveringKeepRule(m_state.advisor().userRules(), m_node->path(), m_node->mtime);
    std::optional<Verdict> flag;
    // The flag stays empty when the node isn't flagged. Calling value() without this check would
    // give a default Verdict that looks like a real one.
    if (m_state.advisor().flagged().contains(m_node))
        flag = m_state.advisor().flagged().value(m_node);
    const Verdict verdict = ItemActionsRules::shownVerdict(rule.has_value(), suggestion, flag);
    // Without a suggestion the item's own name is the title, and the line below repeats it with
    // the size.
    const QString title = suggestion ? suggestion->title : m_node->name();

    // Header: icon, title and the item's name with its size.
    auto* header = new QHBoxLayout;
    header->setSpacing(Space::s10);
    auto* icon = new QLabel(m_body);
    icon->setPixmap(FileIcon::pixmap(m_node, 28));
    icon->setFixedSize(28, 28);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* headline = new Label(title, TextStyle::headline, Token::text, m_body);
    headline->setWordWrap(true);
    names->addWidget(headline);
    const QString subText = m_node->name() + QStringLiteral(" · ") + Fmt::bytes(m_node->size);
    auto* sub = new Label(QString(), TextStyle::caption, Token::text2, m_body);
    // Elided by hand to the width beside the icon: 360 - 32 - 28 leaves 300 pixels, less the
    // spacing to the icon. Cutting in the middle keeps the start of the name and the size at the
    // end; the tooltip has the whole text.
    sub->setText(QFontMetrics(sub->font()).elidedText(subText, Qt::ElideMiddle, kWidth - 2 * 16 - 28 - Space::s10));
    sub->setToolTip(subText);
    names->addWidget(sub);
    header->addLayout(names, 1);
    column->addLayout(header);

    // Verdict capsule and who judged it.
    auto* line = new QHBoxLayout;
    line->setSpacing(Space::s8);
    const auto look = ItemActionsRules::verdictLabel(verdict);
    auto* capsule = new Capsule(look.label, Token(look.hue), m_body);
    capsule->setSymbol(look.symbol);
    capsule->setFocusPolicy(Qt::NoFocus);
    line->addWidget(capsule);
    line->addWidget(new Label(ItemActionsRules::source(suggestion, rule), TextStyle::caption, Token::text2, m_body));
    line->addStretch(1);
    column->addLayout(line);

    const auto why = ItemActionsRules::explanation(suggestion, rule);
    auto* text = new Label(why.text, TextStyle::callout, why.secondary ? Token::text2 : Token::text, m_body);
    text->setWordWrap(true);
    column->addWidget(text);

    // Green is kept for a Safe verdict; any other one gives orange.
    column->addWidget(new ItemActions(m_state, m_actions, m_node, title, ItemActionsRules::preferredFor(suggestion),
                                      verdict == Verdict::Safe ? Token::green : Token::orange, m_close, m_body));

    auto* full = new QPushButton(QStringLiteral("Full explanation…"), m_body);
    Style::setRole(full, Style::Role::Link);
    full->setFont(Theme::font(TextStyle::callout));
    // Only emits the signal; the swap is done in open(), which knows the popover and its anchor.
    connect(full, &QPushButton::clicked, this, &VerdictPopover::fullRequested);
    column->addWidget(full, 0, Qt::AlignLeft);
}

Popover* VerdictPopover::open(AppState& state, std::shared_ptr<ResultsActions> actions, FileNode* node,
                              const QRect& anchorGlobal, QWidget* parent)
{
    auto* popover = new Popover(parent);
    // Closing destroys the popover, so pointers kept to it must notice that.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setPopoverWidth(kWidth);
    // The callback can be called after the popover is gone; the guard is null by then and the call
    // does nothing.
    QPointer<Popover> guard(popover);
    auto* content = new VerdictPopover(state, actions, node, [guard] {
        if (guard)
            guard->close();
    });
    // "Full explanation…" swaps the summary for the explanation view.
    connect(content, &VerdictPopover::fullRequested, popover, [popover, actions, node, anchorGlobal] {
        // Swapped after the click returns: the summary holds the clicked button.
        QTimer::singleShot(0, popover, [popover, actions, node, anchorGlobal] {
            // The popover is the timer's context, so this is dropped if the popover is destroyed
            // first, and the raw pointer is still valid when it runs.
            popover->setContent(actions->makeExplainView(node, nullptr));
            popover->setMaximumContentHeight(QWIDGETSIZE_MAX);  // as tall as the screen allows, then it scrolls
            // Placed again at the same anchor, since the new content can differ in size.
            popover->showAt(anchorGlobal, Qt::RightEdge);
        });
    });
    popover->setContent(content);
    popover->showAt(anchorGlobal, Qt::RightEdge);
    // Valid only until the popover closes; a caller that keeps it needs a QPointer, as
    // VerdictButton does.
    return popover;
}

}  // namespace korvane
