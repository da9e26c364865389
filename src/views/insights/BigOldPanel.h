#pragma once
// The "Worth a Look" tab: a waiting state until the search has run, then a
// header with the filter menu and the tick-all control, the rows of the
// chosen filter, and a footer that shows the running move job, or what is
// ticked with "Move to…", "Move to Trash" and, for cloud items, freeing
// their local copies. Ticks live in the application state; the filter and
// the destinations (read again each time the tab is shown) live here.
#include "views/insights/BigOldPanelModel.h"

#include <QHash>
#include <QWidget>
#include <memory>

class QComboBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class AppState;
class BigRow;
class Label;
class SelectAllToggle;

namespace InsightsWidgets {
class Coalesced;
}

class BigOldPanel : public QWidget {
    Q_OBJECT
public:
    explicit BigOldPanel(AppState& app, QWidget* parent = nullptr);
    ~BigOldPanel() override;

    BigOldPanelModel::Filter filter() const { return m_filter; }
    void setFilter(BigOldPanelModel::Filter filter);
    bool isWaiting() const;
    QComboBox* filterMenu() const { return m_filterMenu; }
    SelectAllToggle* selectAll() const { return m_selectAll; }
    QList<BigRow*> rows() const { return m_rows; }
    QPushButton* moveButton() const { return m_moveButton; }
    QPushButton* trashButton() const { return m_trashButton; }
    // The visible texts of the footer (tests, screenshots).
    QString footerText() const;
    // Reads the destinations again (done whenever the tab is shown).
    void refreshDestinations();
    // Opens the move sheet for a destination with the ticked items.
    void openMoveSheet(const Destination& dest);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildAll();
    void rebuildRows();
    void rebuildFooter();
    void rebuildFilterMenu();
    QList<BigItem> shown() const;

    AppState& m_app;
    BigOldPanelModel::Filter m_filter = BigOldPanelModel::Filter::All;
    QList<Destination> m_destinations;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_leftovers = nullptr;
    QComboBox* m_filterMenu = nullptr;
    QHash<int, BigOldPanelModel::Filter> m_menuFilters;  // menu index → filter (headers have none)
    SelectAllToggle* m_selectAll = nullptr;
    QStackedWidget* m_listStack = nullptr;
    QVBoxLayout* m_rowColumn = nullptr;
    QList<BigRow*> m_rows;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerColumn = nullptr;
    QPushButton* m_moveButton = nullptr;
    QPushButton* m_trashButton = nullptr;
    std::unique_ptr<InsightsWidgets::Coalesced> m_rebuildRows;
    std::unique_ptr<InsightsWidgets::Coalesced> m_rebuildFooter;
};

}  // namespace korvane
