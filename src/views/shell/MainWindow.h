#pragma once
// The main window: one screen for the state's phase (start, scanning,
// results), the menu bar with the application's commands, the sheets that
// belong to the whole application (each driven by its state value and
// writing it back when it closes), the "Add-ons" and "Google Photos"
// windows opened on request, the Trash measurement when shown, the
// remembered window geometry, and the removal of vanished files when the
// application becomes active and every 30 seconds while it is. It keeps no
// state of its own beyond its widgets. Main thread only.
#include <QMainWindow>
#include <QMap>
#include <QTimer>
#include <QVariantMap>

#include <memory>

class QAction;
class QDialog;
class QStackedWidget;

namespace korvane {

class AppState;
class StartView;
class ScanningView;
class SettingsView;
class SheetBinding;
class SingleWindow;
namespace platform {
class MemoryPrefault;
}
enum class AppWindow;
enum class InAppEvent;
struct ResultsActions;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Whether the window is shown as soon as it is made (the application's
    // start) or later, if ever (tests, a report run).
    enum class Opening { Later, AtOnce };
    explicit MainWindow(AppState& app, QWidget* parent = nullptr, Opening opening = Opening::Later);
    ~MainWindow() override;

    QWidget* currentScreen() const;
    StartView* startView() const { return m_start; }
    // The scanning screen, made on first use.
    ScanningView* scanningView();
    // The results screen, made the first time it is needed: to show results,
    // or just after the window's first paint (the start screen never waits
    // for it).
    QWidget* resultsView();
    // Menu items by their text ("Rescan", "Back to Disks", …); null when absent.
    QAction* action(const QString& text) const;
    // Re-evaluates every menu item's enabling condition.
    void refreshMenus();

    // Default 1240 × 800; the stored geometry when there is one.
    static QSize defaultSize() { return {1240, 800}; }

    // The application-wide sheets, by the state value that drives them.
    enum class SheetKind { AddonApproval, CleanResult, History, ShrunkCompare, Feedback, EmptyTrash };
    // The sheet on screen for that value, or null.
    QDialog* sheet(SheetKind kind) const;

    // Opens the window (made on first use) or brings the open one to the front.
    SingleWindow* openWindow(AppWindow id);
    // The window made so far, or null.
    SingleWindow* window(AppWindow id) const;

    // Opens the settings window (made on first use) or brings it to the
    // front, on the tab with that tag when one is shown.
    SettingsView* openSettings(const QString& tab = QString());
    // The settings window made so far, or null.
    SettingsView* settingsWindow() const { return m_settingsWindow.get(); }

    static constexpr int kPruneIntervalMs = 30 * 1000;
    // Whether the vanished-file loop runs (from showing to closing).
    bool pruneLoopRunning() const { return m_pruneLoop.isActive(); }
    // One wake of that loop: prunes when the application is active.
    void pruneLoopWake();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildSheets();
    void syncSheet(SheetKind kind);
    void showPhase();
    void showTitle();
    QWidget* results();
    void restoreGeometryFromSettings();
    void readyDrawingMemory();
    void applicationStateChanged(Qt::ApplicationState state);
    void inAppRequest(InAppEvent event, const QVariantMap& userInfo);

    AppState& m_app;
    QStackedWidget* m_screens = nullptr;
    StartView* m_start = nullptr;
    ScanningView* m_scanning = nullptr;
    QWidget* m_results = nullptr;
    QList<QAction*> m_actions;
    std::shared_ptr<ResultsActions> m_resultsActions;
    QMap<SheetKind, SheetBinding*> m_sheets;
    std::unique_ptr<SingleWindow> m_addonsWindow;
    std::unique_ptr<SingleWindow> m_photosWindow;
    std::unique_ptr<SettingsView> m_settingsWindow;
    QTimer m_pruneLoop;
    bool m_live = false;  // shown and not closed since: the loop and the observations run
    std::unique_ptr<platform::MemoryPrefault> m_drawingMemory;  // readied while the screens are built
};

}  // namespace korvane
