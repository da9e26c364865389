/*
 * Builds the buttons for one item and rebuilds all of them when the state they depend on changes.
 * rebuild asks ItemActionsRules which main button fits and whether a keep rule covers the item,
 * then takes the smaller links from itemActions. Clicks are passed to ResultsActions or set a flag
 * in the app state; most then call the done callback. The node is held as a plain pointer and read
 * again on clicks and rebuilds, so it must outlive this widget.
 */
#include "views/results/ItemActions.h"

#include "model/advisor/AdvisorState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/ItemActionList.h"
#include "views/results/FileListRules.h"
#include "views/results/ItemActionsRules.h"
#include "views/results/ResultsActions.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

ItemActions::ItemActions(AppState& state, std::shared_ptr<ResultsActions> actions, FileNode* node, QString title,
                         CleanAction preferred, Token tint, std::function<void()> done, QWidget* parent)
    : QWidget(parent), m_state(state), m_actions(std::move(actions)), m_node(node), m_title(std::move(title)),
      m_preferred(preferred), m_tint(tint), m_done(std::move(done))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // The changed value is recognised by its address, so other state changes cost no rebuild.
    // These three decide between keep and stop keeping, the state of the delete list link, and
    // whether the main button is enabled.
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_state.advisor().userRules || which == &m_state.trash().collector || which == &m_state.trash().cleaning)
            rebuild();
    });
}

void ItemActions::rebuild()
{
    // Rebuilt from a button's own click: the old content goes once that returns.
    if (m_rows) {
        // Hidden at once because deleteLater leaves the old rows alive until control returns to
        // the event loop, and both sets would show until then.
        m_rows->hide();
        m_rows->deleteLater();
    }
    // The old buttons are about to go, and not every rebuild makes a main or collect button.
    // Without the reset the accessors could return pointers to deleted widgets.
    m_main = m_keep = m_collect = nullptr;
    m_rows = new QWidget(this);
    layout()->addWidget(m_rows);
    auto* column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s8);

    const QString path = m_node->path();
    const auto rule = ItemActionsRules::coveringKeepRule(m_state.advisor().userRules(), path, m_node->mtime);
    const auto main = ItemActionsRules::mainAction(m_node->isSynthetic(), path, m_preferred, Fmt::home());

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(Space::s8);
    // An item under a keep rule gets no removal button; the rule has to be lifted first.
    if (main && !rule) {
        m_main = new QPushButton(main->title, m_rows);
        Style::setRole(m_main, Style::Role::Primary, m_tint);
        m_main->setEnabled(!m_state.trash().cleaning());
        // Copied out because main is local to this call, while the click comes long after it has
        // returned.
        const CleanAction action = main->action;
        connect(m_main, &QPushButton::clicked, this, [this, action] {
            // Emptying the Trash from an item goes through the review, where
            // nothing is deleted before the person has seen the list.
            if (action == CleanAction::EmptyTrash)
                m_state.trash().showEmptyTrash.set(true);
            else
                m_actions->requestCleanSingle(m_node, action, m_title);
            if (m_done)
                m_done();
        });
        row1->addWidget(m_main);
    }
    if (rule) {
        m_keep = new QPushButton(QStringLiteral("Stop keeping it"), m_rows);
        m_keep->setToolTip(QStringLiteral("Korvane may suggest it again."));
        connect(m_keep, &QPushButton::clicked, this, [this] {
            // The rule is looked up again at the click, so the one removed is the one covering the
            // item at that moment. done is not called here, so the popover is not told to close.
            if (auto r = ItemActionsRules::coveringKeepRule(m_state.advisor().userRules(), m_node->path(), m_node->mtime))
                m_actions->removeRule(*r);
        });
    } else {
        m_keep = new QPushButton(QStringLiteral("Always keep"), m_rows);
        m_keep->setToolTip(
            QStringLiteral("Korvane will never suggest or check it again. Undo anytime in Settings › Rules."));
        connect(m_keep, &QPushButton::clicked, this, [this] {
            // Adding a rule can trigger a rebuild before this returns. The clicked button survives
            // that because its rows are removed with deleteLater, so m_done can still be reached
            // through this.
            m_actions->keep(m_node, m_title);
            if (m_done)
                m_done();
        });
    }
    Style::setRole(m_keep, Style::Role::Secondary);
    row1->addWidget(m_keep);
    row1->addStretch(1);
    column->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    row2->setSpacing(Space::s14);
    auto link = [&](const QString& text) {
        auto* b = new QPushButton(text, m_rows);
        Style::setRole(b, Style::Role::Link);
        b->setFont(Theme::font(TextStyle::callout));
        row2->addWidget(b);
        return b;
    };
    ItemFacts facts;
    // Worked out from the current delete list on each rebuild, which is why a change to the
    // collector has to trigger one.
    facts.onDeleteList = FileListRules::onDeleteList(m_node, m_state.trash().collector());
    for (const ItemAction& action : itemActions(m_node, ItemContext::VerdictPopover, facts)) {
        QPushButton* button = link(action.text);
        button->setEnabled(action.enabled);
        if (action.kind == ItemActionKind::Collect)
            m_collect = button;
        const ItemActionKind kind = action.kind;
        // Captures the kind by value, since the loop's action is gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, kind] {
            m_actions->perform(kind, m_node);
            // Showing in the file manager leaves the popover open.
            if (kind != ItemActionKind::ShowInFileManager && m_done)
                m_done();
        });
    }
    row2->addStretch(1);
    column->addLayout(row2);
}

}  // namespace korvane
