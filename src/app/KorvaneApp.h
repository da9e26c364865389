#pragma once
// The windowed application: the one application state, the main window,
// the look (style, stored appearance), the administrator runner, the bridge
// from clicked desktop notifications, and the single-instance hand-over.
// Built after the QApplication exists. Main thread only.
#include <QObject>
#include <memory>

namespace korvane {

namespace platform {
class SingleInstance;
}

class AppState;
class MainWindow;
class AppDelegate;

class KorvaneApp : public QObject {
    Q_OBJECT
public:
    KorvaneApp();
    ~KorvaneApp() override;

    // Shows the main window (not in a report run); the caller then runs the
    // event loop.
    void start();
    // Later launches that found this one forward their requests here.
    void listenTo(platform::SingleInstance& instance);

    AppState& state() const { return *m_state; }
    MainWindow* mainWindow() const { return m_window.get(); }

private:
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MainWindow> m_window;
    AppDelegate* m_delegate = nullptr;
};

}  // namespace korvane
