#pragma once
// The scanning screen: turning rings, what is being scanned, progress
// against the expected size, files / bytes / seconds, the folder being
// read, "Stop Scan" (Esc) or, while the results wait for the overview,
// "Show Results Now" (Return), and the hop game. Every figure comes from the
// application state; the elapsed seconds also tick once a second.
// Main thread only.
#include <QTimer>
#include <QWidget>

class QPushButton;

namespace korvane {

class AppState;
class Label;
class ProgressLine;
class HopGameView;

// Four rings of coloured segments turning in alternate directions.
class SpinningRings : public QWidget {
    Q_OBJECT
public:
    explicit SpinningRings(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {110, 110}; }
    // Draws the figure at time t (seconds) into a w × h area (tests, gallery).
    static void paint(QPainter& p, double w, double h, double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_frames;
};

class ScanningView : public QWidget {
    Q_OBJECT
public:
    explicit ScanningView(AppState& app, QWidget* parent = nullptr);

    QPushButton* stopButton() const { return m_stop; }
    QPushButton* showNowButton() const { return m_showNow; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshElapsed();
    void refreshPath();

    AppState& m_app;
    Label* m_title = nullptr;
    ProgressLine* m_bar = nullptr;
    Label* m_progressText = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_showNow = nullptr;
    Label* m_files = nullptr;
    Label* m_bytes = nullptr;
    Label* m_elapsed = nullptr;
    Label* m_path = nullptr;
    HopGameView* m_game = nullptr;
    QTimer m_clock;
};

}  // namespace korvane
