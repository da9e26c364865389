#pragma once
// The side panel's Apps tab: the apps found in the scan with their data and
// last use, or the leftovers of removed apps, chosen by a filter; the
// uninstall sheet of one app; the footer that moves ticked leftovers to the
// Trash. It never starts the search (the side panel and showInApps do); it
// shows "Scan …" without the home folder or an app root in the tree, a
// spinner while the search runs, and the lists once it is done. Leaving the
// tab, or a new scan, lets go of the chosen filter: the next visit starts on
// "Not used in 6 months" unless another screen asked to show an app. Rows are
// made in batches as the list scrolls toward its end.
#include "views/apps/AppsPanelRules.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class AppState;
class StateValueBase;
class UninstallSheet;

class AppsPanel : public QWidget {
public:
    // Rows made at once, and again each time the list nears its end.
    static constexpr int kRowBatch = 30;

    AppsPanel(AppState& state, QWidget* parent = nullptr);

    AppsPanelRules::Filter filter() const { return m_filter; }
    void setFilter(AppsPanelRules::Filter f);
    AppsPanelRules::PanelState shownState() const { return m_shown; }
    // The rows made so far (AppRow or LeftoverRow), in list order.
    QList<QWidget*> rows() const { return m_rows; }
    QComboBox* picker() const { return m_picker; }
    QPushButton* footerButton() const { return m_footer; }
    QScrollArea* list() const { return m_scroll; }
    UninstallSheet* openSheet() const { return m_sheet; }
    // Opens the uninstall sheet for one listed app.
    void openUninstall(const InstalledApp& app);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onChanged(const StateValueBase* which);
    void refreshState();
    void rebuildList();
    // Makes the next batch of rows, or at least those up to `through`.
    void fillRows(int through = -1);
    // The filter a fresh panel starts with.
    void startAfresh();
    void refreshPicker();
    void refreshFooter();
    void focusChanged();
    void scrollToFocus();

    AppState& m_state;
    AppsPanelRules::Filter m_filter = AppsPanelRules::Filter::Unused;
    AppsPanelRules::PanelState m_shown = AppsPanelRules::PanelState::ScanFirst;
    QStackedWidget* m_pages = nullptr;
    QComboBox* m_picker = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_footerBox = nullptr;
    QPushButton* m_footer = nullptr;
    QList<QWidget*> m_rows;
    // What the list shows, of which m_rows are made.
    QList<InstalledApp> m_listedApps;
    QList<AppLeftover> m_listedLeftovers;
    QPointer<UninstallSheet> m_sheet;
    int m_scrollTicket = 0;  // only the newest scroll request runs
};

}  // namespace korvane
