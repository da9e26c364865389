/*
 * Builds the tabbed panel column and keeps it in step with the application state. A click on the
 * segmented bar or a choice in the menu only writes panelTab through select(); the change
 * notification then shows the panel and starts a first load where one is due. Bar and menu offer
 * the same tabs, and chooseFitting() shows whichever suits the width. The panels are created once
 * in the constructor, while the bar is replaced whenever the offered tabs may have changed. Bar,
 * menu and m_offered share one index order, which the click handlers rely on.
 */
#include "model/advisor/AdvisorState.h"
#include "views/results/SidePanel.h"

#include "model/addons/AddonHost.h"
#include "model/apps/AppsState.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/insights/InsightsState.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/FeatureViews.h"
#include "views/results/SidePanelTabs.h"
#include "views/style/Divider.h"
#include "views/style/EmptyState.h"
#include "views/style/Segmented.h"
#include "views/style/Theme.h"
#include "views/tour/TourOverlay.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {
// Limits the column's width and also the room chooseFitting() reckons with, so both have to use
// the same value.
constexpr int kMaxWidth = 900;

struct Placeholder {
    const char* symbol;
    const char* title;
    const char* text;
};

// The pointers refer to string literals, so the returned struct can be copied freely. The return
// after the switch covers a value that matches no case.
Placeholder placeholderOf(PanelTab tab)
{
    switch (tab) {
    case PanelTab::Glance:
        return {"chart.line.uptrend.xyaxis", "No overview yet",
                "The at-a-glance breakdown of this scan by kind of file isn't available in this version."};
    case PanelTab::Cleanup:
        return {"sparkles", "No cleanup suggestions yet",
                "Suggestions for caches, logs and leftovers aren't available in this version."};
    case PanelTab::Shrink:
        return {"leaf.fill", "Nothing to shrink yet",
                "Making large videos, photos and folders smaller isn't available in this version."};
    case PanelTab::BigOld:
        return {"calendar.badge.clock", "Nothing worth a look yet",
                "The list of big and forgotten files isn't available in this version."};
    case PanelTab::Apps:
        return {"square.grid.3x3.square", "No apps listed yet",
                "Installed apps and what they keep aren't available in this version."};
    case PanelTab::Addons:
        return {"puzzlepiece.extension", "No add-on tabs", ""};
    }
    return {"info.circle", "", ""};
}
}  // namespace

QWidget* SidePanel::makePlaceholder(PanelTab tab, QWidget* parent)
{
    const Placeholder p = placeholderOf(tab);
    return new EmptyState(QString::fromLatin1(p.symbol), QString::fromUtf8(p.title), QString::fromUtf8(p.text),
                          parent);
}

SidePanel::SidePanel(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* column = new QWidget(this);
    column->setMaximumWidth(kMaxWidth);
    outer->addWidget(column, 1);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_tabRow = new QWidget(column);
    m_tabRowLayout = new QVBoxLayout(m_tabRow);
    m_tabRowLayout->setContentsMargins(Space::s12, Space::s8, Space::s12, Space::s8);
    m_menu = new QComboBox(m_tabRow);
    m_menu->setAccessibleName(QStringLiteral("Panel"));
    m_tabRowLayout->addWidget(m_menu);
    // activated fires for the user's choice only, not for clear() or setCurrentIndex().
    // refreshPotentials() can therefore refill the menu without selecting a tab.
    connect(m_menu, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < m_offered.size())
            select(m_offered[i]);
    });
    v->addWidget(m_tabRow);
    v->addWidget(hairline(column));
    // A scanned cloud drive's banner, then a divider (cloud area's view).
    m_cloudSlot = new QWidget(column);
    auto* cloud = new QVBoxLayout(m_cloudSlot);
    cloud->setContentsMargins(0, 0, 0, 0);
    cloud->setSpacing(0);
    v->addWidget(m_cloudSlot);

    m_stack = new QStackedWidget(column);
    const auto& makers = FeatureViews::installed().sidePanels;
    // Makes a panel for each known tab, offered or not, so showSelected() finds one even for a tab
    // that has left the row. A missing maker, an empty one and one that returns null all end in
    // the placeholder.
    for (PanelTab tab : allPanelTabs()) {
        const auto maker = makers.find(tab);
        QWidget* panel = maker != makers.end() && maker->second ? maker->second(m_app, m_stack) : nullptr;
        if (!panel)
            panel = makePlaceholder(tab, m_stack);
        m_panels.insert(tab, panel);
        m_stack->addWidget(panel);
    }
    v->addWidget(m_stack, 1);
    markTourTarget(m_tabRow, TourStep::Tabs);
    markTourTarget(m_stack, TourStep::Overview);

    // The notifier passes the address of the value that changed, so each branch compares
    // addresses, not contents.
    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.panelTab) {
            showSelected();
            // Runs after the panel is shown, and only on a change of tab; the did-run flags keep a
            // later visit from loading again.
            switch (SidePanelTabs::firstVisit(m_app.panelTab(), m_app.apps().appsDidRun(), m_app.insights().bigDidRun())) {
            case SidePanelTabs::FirstVisit::LoadApps:
                m_app.apps().loadApps();
                break;
            case SidePanelTabs::FirstVisit::LoadBigOld:
                m_app.insights().loadBigOld();
                break;
            case SidePanelTabs::FirstVisit::Nothing:
                break;
            }
        } else if (which == &m_app.cloud().cloudDrive) {
            rebuildTabs();
            refreshCloudBanner();
        } else if (which == &m_app.advisor().suggestions || which == &m_app.advisor().kept || which == &m_app.shrink().shrinkItems ||
                   which == &m_app.shrink().compressItems || which == &m_app.duplicates().dupGroups || which == &m_app.shrink().videoShrink ||
                   which == &m_app.shrink().photoShrink || which == &m_app.shrink().audioShrink || which == &m_app.treeVersion ||
                   which == &m_app.advisor().userRules) {
            // These values count as inputs to the potentials. The set of tabs stays the same, so
            // the bar is kept and only its texts and the menu are redone.
            refreshPotentials();
        }
    });
    connect(&m_app.addons(), &AddonHost::tabsChanged, this, &SidePanel::rebuildTabs);
    rebuildTabs();
    refreshCloudBanner();
}

QWidget* SidePanel::content() const
{
    return m_stack;
}

// Empties the slot and fills it again, so it can be called at any change of the drive.
void SidePanel::refreshCloudBanner()
{
    QLayout* slot = m_cloudSlot->layout();
    // takeAt() hands over the layout item but not its widget, so both are disposed of.
    // deleteLater() lets a banner finish if its own handler led to this change.
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const auto drive = m_app.cloud().cloudDrive();
    const auto& maker = FeatureViews::installed().cloudBanner;
    // Stays null without a scanned drive, without a maker or when the maker returns nothing; the
    // slot is then hidden so it takes no space.
    QWidget* banner = drive && maker ? maker(m_app, *drive, m_cloudSlot) : nullptr;
    if (banner) {
        slot->addWidget(banner);
        slot->addWidget(hairline(m_cloudSlot));
    }
    m_cloudSlot->setVisible(banner != nullptr);
}

// The old bar is deleted at once, so this must not run from inside one of its signals. The
// panelTab branch that a tab click leads to doesn't call it. On the first call m_bar is null,
// which delete accepts.
void SidePanel::rebuildTabs()
{
    m_offered = m_app.panelTabs();
    delete m_bar;
    m_bar = new Segmented(m_tabRow);
    m_bar->setAccessibleName(QStringLiteral("Panels"));
    for (PanelTab tab : m_offered)
        m_bar->addSegment(rawValue(tab), QString(), QStringLiteral(" "));
    m_tabRowLayout->insertWidget(0, m_bar);
    // Connected after the segments are added, so a signal sent while the bar is being filled can't
    // change the selected tab.
    connect(m_bar, &Segmented::currentChanged, this, [this](int i) {
        if (i >= 0 && i < m_offered.size())
            select(m_offered[i]);
    });
    // Needs the new bar and m_offered in place, since it writes to the segments by index.
    refreshPotentials();
    showSelected();
    chooseFitting();
}

void SidePanel::refreshPotentials()
{
    m_menu->clear();
    for (int i = 0; i < m_offered.size(); ++i) {
        const PanelTab tab = m_offered[i];
        const int64_t potential = m_app.potential(tab);
        m_bar->setSecondLine(i, SidePanelTabs::secondLine(potential));
        m_bar->setSegmentToolTip(i, SidePanelTabs::toolTip(tab, potential));
        m_menu->addItem(m_app.title(tab));
    }
    // clear() has dropped the menu's choice, so it is set again. For a tab that isn't offered
    // indexOf() gives -1, which leaves the menu without a current entry.
    const int at = int(m_offered.indexOf(m_app.panelTab()));
    m_menu->setCurrentIndex(at);
    // New figures can widen or narrow the segments, so the choice between bar and menu is made
    // again.
    chooseFitting();
}

// The comparison also ends the round trip from showSelected(): should moving the bar report a
// change, the tab is already set and nothing is written.
void SidePanel::select(PanelTab tab)
{
    // A click on the selected tab changes nothing and loads nothing.
    if (m_app.panelTab() != tab)
        m_app.panelTab.set(tab);
}

void SidePanel::showSelected()
{
    const PanelTab tab = m_app.panelTab();
    // A selected tab that is no longer offered keeps its panel; no tab is lit.
    const int at = int(m_offered.indexOf(tab));
    if (at >= 0)
        m_bar->setCurrentIndex(at);
    m_menu->setCurrentIndex(at);
    m_stack->setCurrentWidget(m_panels.value(tab));
}

void SidePanel::chooseFitting()
{
    if (!m_bar)
        return;
    // Works from the panel's own width, capped like the column, less the tab row's two side
    // margins. A 1200 px wide panel thus reckons with 900 minus the margins.
    const int room = std::min(width(), kMaxWidth) - 2 * Space::s12;
    const bool fits = m_bar->fits(room);
    m_bar->setVisible(fits);
    m_menu->setVisible(!fits);
}

void SidePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    chooseFitting();
}

// Fills the whole widget, including any space beside the capped column.
void SidePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(Token::panel));
}

}  // namespace korvane
