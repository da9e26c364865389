#include "views/charts/TreemapView.h"

#include "views/charts/ChartInteraction.h"
#include "views/charts/TreemapPainter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace korvane {

namespace {
// Laying out and repainting thousands of rectangles and labels costs several
// milliseconds (see the layout benchmark), so a window being dragged larger
// repaints once it rests this long instead of on every step.
constexpr int kTreemapSettleMs = 120;
}  // namespace

TreemapView::TreemapView(TreeHandle tree, FileNode* focus, ChartHost host, QWidget* parent)
    : QWidget(parent),
      m_tree(std::move(tree)),
      m_focus(focus),
      m_host(std::move(host)),
      m_look(ChartLook::fromPalette(palette(), font()))
{
    setMouseTracking(true);
    m_settle.setSingleShot(true);
    m_settle.setInterval(kTreemapSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_settling = false;
        update();
    });
}

std::shared_ptr<const TreemapLayout> TreemapView::displayedLayout() const
{
    if (m_settling && m_baseValid && m_baseLayout)
        return m_baseLayout;
    return currentLayout();
}

void TreemapView::resizeEvent(QResizeEvent* event)
{
    // Qt may repeat a resize to the same size (pending events); only a new
    // size starts the wait.
    if (event->size() == m_lastResize)
        return;
    m_lastResize = event->size();
    if (m_baseValid && event->size() != m_baseSize) {
        m_settling = true;
        m_settle.start();
    }
}

std::shared_ptr<const TreemapLayout> TreemapView::currentLayout() const
{
    return TreemapLayout::cached(m_tree, m_focus, QSizeF(size()), m_version);
}

void TreemapView::setTreeVersion(int64_t version)
{
    if (version == m_version)
        return;
    m_version = version;
    update();
}

void TreemapView::setHovered(FileNode* node)
{
    if (node == m_hovered)
        return;
    const QRect before = outlineArea(m_hovered);
    m_hovered = node;
    update(before | outlineArea(m_hovered));
}

void TreemapView::setMarks(ChartMarks marks)
{
    m_marks = std::move(marks);
    update();
}

void TreemapView::setLook(const ChartLook& look)
{
    m_look = look;
    m_customLook = true;
    m_baseValid = false;
    update();
}

// Where the hover outlines of `node` are drawn: its rectangle and, for a
// grandchild, its top-level rectangle (outlines reach 1 point outside).
QRect TreemapView::outlineArea(const FileNode* node) const
{
    if (!node)
        return {};
    const auto layout = displayedLayout();
    const TreemapRect* r = treemapHoverRect(*layout, node);
    if (!r)
        return {};
    QRectF area = r->rect;
    if (r->depth == 2)
        for (const TreemapRect& t : layout->tops)
            if (t.node == r->top)
                area |= t.rect;
    return area.adjusted(-2, -2, 2, 2).toAlignedRect();
}

void TreemapView::paintEvent(QPaintEvent*)
{
    const auto layout = displayedLayout();
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const bool stale = m_base.size() != pixels || m_base.devicePixelRatio() != dpr;
    if (!m_baseValid || m_baseLayout != layout || (stale && !m_settling)) {
        m_base = QPixmap(pixels);
        m_base.setDevicePixelRatio(dpr);
        m_base.fill(Qt::transparent);
        QPainter bp(&m_base);
        paintTreemapBase(bp, *layout, m_look.font);
        m_baseLayout = layout;
        m_baseSize = size();
        m_baseValid = true;
        ++m_baseRenders;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_base);
    paintTreemapOverlay(p, *layout, m_hovered, &m_marks);
}

void TreemapView::hover(FileNode* node)
{
    if (node == m_hovered)
        return;
    setHovered(node);
    if (m_host.setHovered)
        m_host.setHovered(node);
}

void TreemapView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && (event->buttons() & Qt::LeftButton) &&
        (event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressed = false;
        startChartDrag(this, m_hovered);
        return;
    }
    const TreemapRect* r = displayedLayout()->hit(event->position());
    hover(r ? r->node : nullptr);  // a gap between rectangles clears the hovered item
}

void TreemapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position();
    }
}

void TreemapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const auto layout = displayedLayout();
    const TreemapRect* r = layout->hit(event->position());
    // A click inside a top-level folder opens that folder (one level), even
    // on one of its grandchildren.
    if (r && r->top && r->top->isDirectory() && r->top->childCount() > 0 && m_host.zoom)
        m_host.zoom(r->top);  // may lead the host to replace this view: nothing after it
}

void TreemapView::leaveEvent(QEvent*)
{
    hover(nullptr);
}

void TreemapView::contextMenuEvent(QContextMenuEvent* event)
{
    execChartMenu(this, event->globalPos(), m_hovered, m_focus, true, m_host);
}

void TreemapView::changeEvent(QEvent* event)
{
    if (!m_customLook && m_look.follow(*this, *event)) {
        m_baseValid = false;
        update();
    }
    QWidget::changeEvent(event);
}

}  // namespace korvane
