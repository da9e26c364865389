#pragma once
// The left part of the results screen: the side-panel tabs (a segmented bar
// with each tab's potential, or a menu when the panel is narrow), the banner
// of a scanned cloud drive when the cloud area provides one, and the panel
// of the selected tab. A tab's panel comes from its feature area's maker
// (FeatureViews::sidePanels); without one the tab shows an honest empty
// state. The tab row and
// the panel are the tour's "tabs" and "overview" targets.
#include "model/state/StateTypes.h"

#include <QHash>
#include <QWidget>

class QComboBox;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {
class AppState;
class Segmented;

class SidePanel : public QWidget {
    Q_OBJECT
public:
    SidePanel(AppState& app, QWidget* parent = nullptr);

    QWidget* panel(PanelTab tab) const { return m_panels.value(tab); }
    // The tab row, for the tour to point at.
    QWidget* tabRow() const { return m_tabRow; }
    // The selected tab's panel, for the tour's "overview" step.
    QWidget* content() const;
    // Holds the cloud drive's banner while one is shown (hidden otherwise).
    QWidget* cloudSlot() const { return m_cloudSlot; }

    // The empty state a tab shows while its feature is not there.
    static QWidget* makePlaceholder(PanelTab tab, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildTabs();
    void refreshPotentials();
    void showSelected();
    void chooseFitting();
    void select(PanelTab tab);
    void refreshCloudBanner();

    AppState& m_app;
    QWidget* m_tabRow;
    QVBoxLayout* m_tabRowLayout;
    Segmented* m_bar = nullptr;
    QComboBox* m_menu = nullptr;
    QList<PanelTab> m_offered;
    QWidget* m_cloudSlot;
    QStackedWidget* m_stack;
    QHash<PanelTab, QWidget*> m_panels;
};

}  // namespace korvane
