#pragma once
// The "Worth a Look" tab: a waiting state until the search has run, then a
// header with the filter menu and the tick-all control, the rows of the
// chosen filter, and a footer that shows the running move job, or what is
// ticked with "Move to…", "Move to Trash" and, for cloud items, freeing
// their local copies. Ticks live in the application state; the filter and
// the destinations (read again each time the tab is shown) live here.
// Rows are made as they scroll into view and kept across changes: a change
// (once per event-loop turn, at most every kRunRefreshMs while a move runs)
// touches only the rows whose item changed.
#include "views/insights/BigOldPanelModel.h"

#include <QHash>
#include <QWidget>
#include <memory>

class QComboBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class AppState;
class BigRow;
class CoalescedRefresh;
class Label;
class LazyRows;
class SelectAllToggle;

class BigOldPanel : public QWidget {
    Q_OBJECT
public:
    explicit BigOldPanel(AppState& app, QWidget* parent = nullptr);
    ~BigOldPanel() override;

    static constexpr int kRunRefreshMs = 100;
    static constexpr int kMinRowHeight = 40;

    BigOldPanelModel::Filter filter() const { return m_filter; }
    void setFilter(BigOldPanelModel::Filter filter);
    bool isWaiting() const;
    QComboBox* filterMenu() const { return m_filterMenu; }
    SelectAllToggle* selectAll() const { return m_selectAll; }
    // The rows made so far, in list order.
    QList<BigRow*> rows() const;
    // Rows made and rows made anew for a changed item since the start (tests).
    int rowConstructions() const;
    int rowUpdates() const;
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
    enum Part { RowsPart = 1, FooterPart = 2 };
    void refresh(int parts);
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
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rowColumn = nullptr;
    QList<BigItem> m_shownItems;  // what the rows show, in order
    std::unique_ptr<LazyRows> m_rows;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerColumn = nullptr;
    QPushButton* m_moveButton = nullptr;
    QPushButton* m_trashButton = nullptr;
    CoalescedRefresh* m_refresh = nullptr;        // the rows (batched while a move runs)
    CoalescedRefresh* m_refreshFooter = nullptr;  // the footer alone
};

}  // namespace korvane
