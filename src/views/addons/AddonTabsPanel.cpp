/*
 * Shows one add-on tab at a time in a stack, with a picker to choose another. The constructor, a
 * choice in the picker and the host's tabsChanged signal all go through rebuild, which refills the
 * picker and then replaces the stacked view only if a different tab is due. Content changes within
 * a tab are left to AddonTabView, which listens to the same signal.
 */
#include "views/addons/AddonTabsPanel.h"

#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"
#include "views/addons/AddonTabView.h"
#include "views/style/Divider.h"
#include "views/style/EmptyState.h"
#include "views/style/Theme.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane {

AddonTabsPanel::AddonTabsPanel(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_picker = new QComboBox(this);
    m_picker->setAccessibleName(QStringLiteral("Add-on tab"));
    auto* pickerRow = new QWidget(this);
    auto* pr = new QVBoxLayout(pickerRow);
    pr->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
    pr->addWidget(m_picker);
    v->addWidget(pickerRow);
    v->addWidget(hairline(this));
    m_stack = new QStackedWidget(this);
    v->addWidget(m_stack, 1);
    // activated fires only for a choice made by the person, so clearing and refilling the picker
    // in rebuild does not call rebuild again.
    connect(m_picker, &QComboBox::activated, this, [this](int i) {
        m_selected = m_picker->itemData(i).toString();
        rebuild();
    });
    connect(&m_app.addons(), &AddonHost::tabsChanged, this, &AddonTabsPanel::rebuild);
    rebuild();
}

void AddonTabsPanel::rebuild()
{
    const QList<AddonTab>& tabs = m_app.addons().tabs();
    m_picker->parentWidget()->setVisible(tabs.size() >= 2);
    // Refilled on each call, even when the view below stays, so that changed titles and added or
    // removed tabs show up.
    m_picker->clear();
    for (const AddonTab& t : tabs)
        m_picker->addItem(t.title, t.key);
    const QString shown = !m_selected.isEmpty() ? m_selected : (tabs.isEmpty() ? QString() : tabs.first().key);
    m_picker->setCurrentIndex(m_picker->findData(shown));

    const AddonTab* match = nullptr;
    for (const AddonTab& t : tabs)
        if (t.key == shown) {
            match = &t;
            break;
        }
    // The tab on screen follows its own content; only another tab replaces it.
    auto* current = qobject_cast<AddonTabView*>(m_stack->currentWidget());
    // Keeping the view preserves its scroll position and avoids a new show, which would ask the
    // add-on to render again.
    if (match && current && current->key() == match->key)
        return;
    // The placeholder is already on screen. The count check lets the first call through, when the
    // stack is still empty.
    if (!match && !current && m_stack->count() > 0)
        return;
    while (m_stack->count() > 0) {
        QWidget* w = m_stack->widget(0);
        // removeWidget does not delete the page, but it lowers the count, which ends the loop.
        m_stack->removeWidget(w);
        w->deleteLater();
    }
    m_stack->addWidget(match ? static_cast<QWidget*>(new AddonTabView(m_app, match->key, m_stack))
                             : new EmptyState(QStringLiteral("puzzlepiece.extension"),
                                              QStringLiteral("No add-on tabs"), QString(), m_stack));
}

}  // namespace korvane
