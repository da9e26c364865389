#pragma once
// The sunburst of one focus folder, painted in the largest centred square:
// hovering a segment makes its item the hovered item, clicking a folder
// zooms into it, clicking the middle goes up one level; selected cleanup
// items are outlined, the hovered item can be dragged out as its path, and
// a context menu offers revealing it or adding it to the delete list.
//
// One view per focus (a new focus gets a new view, so no hovered rest
// segment survives a zoom). The rings are kept in a pixmap that is redrawn
// only for a new layout, size or look; pointer moves repaint only the
// overlay (hover fill, marks, outline, centre label). During a resize storm
// the old rings (and their geometry, so hits match what is seen) stay until
// the size has been still for a moment.
//
// Main thread only. Host callbacks may replace this view, but must delete it
// later (deleteLater), never inside the callback.
#include "views/charts/ChartHost.h"
#include "views/charts/ChartInteraction.h"
#include "model/charts/SunburstLayout.h"

#include <QPixmap>
#include <QWidget>
#include <memory>

namespace korvane {

class SunburstView : public QWidget {
    Q_OBJECT
public:
    SunburstView(FileNode* focus, ChartHost host, QWidget* parent = nullptr);

    FileNode* focusNode() const { return m_focus; }

    // The focus's layout (the application state builds and caches it). A
    // different layout object redraws the rings.
    void setChartLayout(std::shared_ptr<const SunburstLayout> layout);
    const std::shared_ptr<const SunburstLayout>& chartLayout() const { return m_layout; }
    // The application's hovered node (by identity); repaints the overlay only.
    void setHovered(FileNode* node);
    FileNode* hovered() const { return m_hovered; }
    const SunSegment* hoveredRest() const { return m_hoverRest; }
    void setMarks(ChartMarks marks);
    // A new tree version: sizes in the centre label may have changed.
    void setTreeVersion(int64_t version);
    // Overrides the colours and font taken from the widget's palette.
    void setLook(const ChartLook& look);

    // The ring geometry of what is shown (the current size, or while a
    // resize settles, the size the rings were last painted at).
    SunGeometry ringGeometry() const;
    // How often the rings were painted into the pixmap (for tests).
    int baseRenderCount() const { return m_baseRenders; }

    QSize sizeHint() const override { return {480, 480}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateHover(QPointF point);
    void click(QPointF point);
    void ensureBase();
    SunGeometry geometryFor(QSize size) const;
    void paintCenterLabel(QPainter& p, const SunGeometry& g);

    FileNode* m_focus;
    ChartHost m_host;
    std::shared_ptr<const SunburstLayout> m_layout;
    FileNode* m_hovered = nullptr;
    const SunSegment* m_hoverRest = nullptr;  // points into *m_layout
    ChartMarks m_marks;
    ChartLook m_look;
    bool m_customLook = false;
    int64_t m_version = 0;

    QPixmap m_base;
    QSize m_baseSize;  // widget size the base was painted for
    bool m_baseValid = false;
    int m_baseRenders = 0;

    ResizeSettle m_settle{this};
    ChartPress m_press;
};

}  // namespace korvane
