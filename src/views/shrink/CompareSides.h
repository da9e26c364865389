#pragma once
// The two halves of a comparison, original left and shrunk right, drawn at
// one scale around one zoom centre so both always show the same part. A
// click zooms in on the clicked point (or back out), a drag moves both
// halves together. Videos are painted from the players' video sinks into the
// picture rectangle (no native child window, so they clip to the half and
// follow a drag at once). The right half shows the model's error or, while
// it works, a busy capsule. Also CompareControls: play/pause and Fit/Zoom.
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;

namespace korvane {

class ComparePreview;
class ComparePlayer;
class Label;
class Segmented;

class CompareSides : public QWidget {
    Q_OBJECT
public:
    // `zoomed`/`setZoomed` reach the flag the owning screen keeps.
    CompareSides(ComparePreview& model, bool video, const QString& busyText, std::function<bool()> zoomed,
                 std::function<void(bool)> setZoomed, QWidget* parent = nullptr);

    // Follows the model and the zoom flag again.
    void refresh();
    QPointF center() const { return m_center; }
    // The picture rectangle of a half (both halves have the same).
    QRectF pictureRect() const;
    QRect halfRect(bool original) const;
    bool video() const { return m_video; }
    // The last video frame of a half, turned upright (for tests).
    QImage frame(bool original) const { return m_frames[original ? 0 : 1]; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void watchPlayers();
    void placeOverlays();
    void drawHalf(class QPainter& p, bool original);

    ComparePreview& m_model;
    bool m_video;
    std::function<bool()> m_zoomed;
    std::function<void(bool)> m_setZoomed;
    QPointF m_center{0.5, 0.5};
    std::optional<QPointF> m_dragFrom;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointer<ComparePlayer> m_watched[2];
    QImage m_frames[2];
    QWidget* m_busy = nullptr;
    Label* m_busyText = nullptr;
    Label* m_error = nullptr;
};

class CompareControls : public QWidget {
    Q_OBJECT
public:
    CompareControls(ComparePreview& model, bool video, std::function<bool()> zoomed,
                    std::function<void(bool)> setZoomed, QWidget* parent = nullptr);
    void refresh();
    QToolButton* playButton() const { return m_play; }
    Segmented* zoomPicker() const { return m_zoom; }

private:
    ComparePreview& m_model;
    std::function<bool()> m_zoomed;
    QToolButton* m_play = nullptr;
    Segmented* m_zoom = nullptr;
};

}  // namespace korvane
