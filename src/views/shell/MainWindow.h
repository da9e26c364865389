#pragma once
// The main window: one screen for the state's phase (start, scanning,
// results), the menu bar with the application's commands, the sheets that
// belong to the whole application, the Trash measurement when first shown
// and the remembered window geometry. It keeps no state of its own beyond
// its widgets. Main thread only.
#include <QMainWindow>
#include <QTimer>

class QAction;
class QStackedWidget;

namespace korvane {

class AppState;
class StartView;
class ScanningView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppState& app, QWidget* parent = nullptr);

    QWidget* currentScreen() const;
    StartView* startView() const { return m_start; }
    ScanningView* scanningView() const { return m_scanning; }
    QWidget* resultsView() const { return m_results; }
    // Menu items by their text ("Rescan", "Back to Disks", …); null when absent.
    QAction* action(const QString& text) const;
    // Re-evaluates every menu item's enabling condition.
    void refreshMenus();

    // Default 1240 × 800; the stored geometry when there is one.
    static QSize defaultSize() { return {1240, 800}; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void showPhase();
    void restoreGeometryFromSettings();

    AppState& m_app;
    QStackedWidget* m_screens = nullptr;
    StartView* m_start = nullptr;
    ScanningView* m_scanning = nullptr;
    QWidget* m_results = nullptr;
    QList<QAction*> m_actions;
    QTimer m_pruneLoop;
    bool m_shownOnce = false;
};

}  // namespace korvane
