#pragma once
// The "Worth a Look" tab: a waiting state until the search has run, then a
// header with the filter menu and the tick-all control, the rows of the
// chosen filter, and a footer that shows the running move job, or what is
// ticked with "Move to…", "Move to Trash" and, for cloud items, freeing
// their local copies. Ticks live in the application state; the filter and
// the destinations (read again each time the tab is shown) live here.
// The list is an item view (a model and a delegate): it shows its whole
// length from its first paint and draws only the rows in view. A change
// (once per event-loop turn, at most every kRunRefreshMs while a move runs)
// tells the list which rows left, arrived or changed; a tick only repaints.
#include "views/insights/BigOldPanelModel.h"
#include "views/insights/BigRowDelegate.h"
#include "views/style/RowParts.h"

#include <QHash>
#include <QWidget>
#include <memory>

class QComboBox;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class AppState;
class BigListModel;
class CoalescedRefresh;
class FileNode;
class Label;
class SelectAllToggle;

class BigOldPanel : public QWidget {
    Q_OBJECT
public:
    explicit BigOldPanel(AppState& app, QWidget* parent = nullptr);
    ~BigOldPanel() override;

    static constexpr int kRunRefreshMs = 100;

    BigOldPanelModel::Filter filter() const { return m_filter; }
    void setFilter(BigOldPanelModel::Filter filter);
    bool isWaiting() const;
    QComboBox* filterMenu() const { return m_filterMenu; }
    SelectAllToggle* selectAll() const { return m_selectAll; }
    QListView* list() const { return m_list; }
    BigListModel* listModel() const { return m_model; }
    BigRowDelegate* rowDelegate() const { return m_delegate; }
    // Where a part of a row is drawn, in the list's viewport (the row
    // brought into view first); invalid when the row has no such part.
    QRect partRect(int row, BigRowDelegate::Hit part);
    // Clicks the middle of a part of a row, as the pointer would.
    bool clickPart(int row, BigRowDelegate::Hit part);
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Part { RowsPart = 1, FooterPart = 2 };
    void refresh(int parts);
    void rebuildAll();
    void rebuildRows();
    void rebuildFooter();
    void rebuildFilterMenu();
    QList<BigItem> shown() const;
    void clickAt(const QPoint& pos);
    void activate(int row, BigRowDelegate::Hit part);
    void pointerAt(const QPoint& pos);
    QRect globalPart(int row, BigRowDelegate::Hit part);

    AppState& m_app;
    BigOldPanelModel::Filter m_filter = BigOldPanelModel::Filter::All;
    QList<Destination> m_destinations;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_leftovers = nullptr;
    QComboBox* m_filterMenu = nullptr;
    QHash<int, BigOldPanelModel::Filter> m_menuFilters;  // menu index → filter (headers have none)
    SelectAllToggle* m_selectAll = nullptr;
    QStackedWidget* m_listStack = nullptr;
    QListView* m_list = nullptr;
    BigListModel* m_model = nullptr;
    BigRowDelegate* m_delegate = nullptr;
    FileNode* m_lastHover = nullptr;
    RowClick m_click;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerColumn = nullptr;
    QPushButton* m_moveButton = nullptr;
    QPushButton* m_trashButton = nullptr;
    CoalescedRefresh* m_refresh = nullptr;        // the rows (batched while a move runs)
    CoalescedRefresh* m_refreshFooter = nullptr;  // the footer alone
};

}  // namespace korvane
