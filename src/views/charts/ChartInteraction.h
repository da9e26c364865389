#pragma once
// Pointer behaviour both chart views share: dragging an item out and the
// context menu.
#include "views/charts/ChartHost.h"

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QTimer>

class QMimeData;
class QMouseEvent;
class QWidget;

namespace korvane {

// The drag payload of a chart item: its path as text and as a file URL.
// Null (no drag) with nothing hovered or a synthetic item, which has no file.
QMimeData* chartDragData(const FileNode* node);

// Starts a drag of `node` from `source` when it has a payload; returns
// whether one was started. Blocks until the drop like every QDrag.
bool startChartDrag(QWidget* source, const FileNode* node);

// Shows the chart's context menu for `hovered` at `globalPos` and carries
// out the chosen entry through `host`. Nothing is shown when it is empty.
void execChartMenu(QWidget* parent, const QPoint& globalPos, FileNode* hovered, const FileNode* focus,
                   bool offerGoUp, const ChartHost& host);

// Tells a click from the start of a drag: a left-button press that moves
// by the platform's drag distance starts a drag, one released before that
// is a click.
class ChartPress {
public:
    void press(const QMouseEvent& event);
    // True once, when a held press has moved far enough to become a drag.
    bool startsDrag(const QMouseEvent& event);
    // True when this left-button release ends a press that stayed a click.
    bool clicks(const QMouseEvent& event);

private:
    QPointF m_pos;
    bool m_pressed = false;
};

// Repainting a whole chart costs several milliseconds (see the layout
// benchmark), so while a window is dragged larger the picture already
// painted (and its geometry, so hits match what is seen) stays until the
// size has been still for a moment; then the owner repaints.
class ResizeSettle {
public:
    explicit ResizeSettle(QWidget* owner);
    // A resize to `size`; `pictureSize` is what the picture was painted at,
    // `hasPicture` whether there is one at all.
    void resized(QSize size, bool hasPicture, QSize pictureSize);
    bool settling() const { return m_settling; }
    // The picture is being painted anew at the current size.
    void done() { m_settling = false; }

private:
    QTimer m_timer;
    QSize m_lastSize;
    bool m_settling = false;
};

}  // namespace korvane
