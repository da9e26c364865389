#pragma once
// The treemap of one focus folder over the whole widget: hovering a
// rectangle makes its item the hovered item, clicking anywhere inside a
// top-level folder zooms into that folder; selected cleanup items and the
// hovered item are outlined, the hovered item can be dragged out as its
// path, and a context menu offers revealing it, adding it to the delete list
// and going up.
//
// Rectangles and labels are kept in a pixmap redrawn only when the layout
// changes (focus, integer size, tree version) or the look does; pointer
// moves repaint only the outlines, and only where they were and are. During
// a resize storm the old picture (and its layout, so hits match what is
// seen) stays until the size has been still for a moment.
//
// Main thread only. Host callbacks may replace this view, but must delete it
// later (deleteLater), never inside the callback.
#include "views/charts/ChartHost.h"
#include "views/charts/ChartInteraction.h"
#include "model/charts/TreemapLayout.h"

#include <QPixmap>
#include <QWidget>
#include <memory>

namespace korvane {

class TreemapView : public QWidget {
    Q_OBJECT
public:
    TreemapView(TreeHandle tree, FileNode* focus, ChartHost host, QWidget* parent = nullptr);

    FileNode* focusNode() const { return m_focus; }
    // The tree version the layout is keyed on; a new one lays out anew.
    void setTreeVersion(int64_t version);
    void setHovered(FileNode* node);
    FileNode* hovered() const { return m_hovered; }
    void setMarks(ChartMarks marks);
    void setLook(const ChartLook& look);

    // The layout for the current focus, size and tree version (from the
    // one-slot cache).
    std::shared_ptr<const TreemapLayout> currentLayout() const;
    int baseRenderCount() const { return m_baseRenders; }

    QSize sizeHint() const override { return {640, 420}; }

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
    void hover(FileNode* node);
    // What is on screen: the current layout, or while a resize settles the painted one.
    std::shared_ptr<const TreemapLayout> displayedLayout() const;
    QRect outlineArea(const FileNode* node) const;

    TreeHandle m_tree;
    FileNode* m_focus;
    ChartHost m_host;
    int64_t m_version = 0;
    FileNode* m_hovered = nullptr;
    ChartMarks m_marks;
    ChartLook m_look;
    bool m_customLook = false;

    QPixmap m_base;
    std::shared_ptr<const TreemapLayout> m_baseLayout;  // what m_base shows
    QSize m_baseSize;  // widget size the base was painted for
    bool m_baseValid = false;
    int m_baseRenders = 0;

    ResizeSettle m_settle{this};
    ChartPress m_press;
};

}  // namespace korvane
