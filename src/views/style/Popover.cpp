#include "views/style/Popover.h"

#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvane {

Popover::Popover(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    relayout();
}

void Popover::setContent(QWidget* content)
{
    delete m_scroll->takeWidget();
    m_content = content;
    if (content) {
        m_scroll->setWidget(content);
        content->setAutoFillBackground(false);  // setWidget turned it on; the popover paints
    }
}

void Popover::setPopoverWidth(int width)
{
    m_width = width;
}

void Popover::setMaximumContentHeight(int height)
{
    m_maxContentHeight = height;
}

void Popover::relayout()
{
    int l = kMargin, t = kMargin, r = kMargin, b = kMargin;
    switch (m_arrowEdge) {
    case Qt::TopEdge: t += kArrowHeight; break;
    case Qt::BottomEdge: b += kArrowHeight; break;
    case Qt::LeftEdge: l += kArrowHeight; break;
    case Qt::RightEdge: r += kArrowHeight; break;
    }
    layout()->setContentsMargins(l, t, r, b);
}

void Popover::showAt(const QRect& anchor, Qt::Edge edge)
{
    const bool vertical = edge == Qt::TopEdge || edge == Qt::BottomEdge;
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 4096, 4096);

    // Size: the fixed width; the content's height up to the maximum.
    const int horizontalExtra = 2 * kMargin + (vertical ? 0 : kArrowHeight);
    const int contentW = m_width - horizontalExtra;
    int contentH = 0;
    if (m_content) {
        m_content->setFixedWidth(contentW - (m_content->sizeHint().height() > m_maxContentHeight
                                                 ? m_scroll->verticalScrollBar()->sizeHint().width()
                                                 : 0));
        contentH = m_content->heightForWidth(m_content->width());
        if (contentH < 0)
            contentH = m_content->sizeHint().height();
    }
    const int shownH = std::min(contentH, m_maxContentHeight);
    m_scroll->setVerticalScrollBarPolicy(contentH > m_maxContentHeight ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int totalH = shownH + 2 * kMargin + (vertical ? kArrowHeight : 0);
    const QSize size(m_width, totalH);

    // Flip to the opposite side when the preferred one has no room.
    Qt::Edge side = edge;
    if (edge == Qt::BottomEdge && anchor.bottom() + totalH > avail.bottom())
        side = Qt::TopEdge;
    else if (edge == Qt::TopEdge && anchor.top() - totalH < avail.top())
        side = Qt::BottomEdge;
    else if (edge == Qt::RightEdge && anchor.right() + m_width > avail.right())
        side = Qt::LeftEdge;
    else if (edge == Qt::LeftEdge && anchor.left() - m_width < avail.left())
        side = Qt::RightEdge;

    QPoint pos;
    switch (side) {
    case Qt::BottomEdge: pos = QPoint(anchor.center().x() - m_width / 2, anchor.bottom() + 1); break;
    case Qt::TopEdge: pos = QPoint(anchor.center().x() - m_width / 2, anchor.top() - totalH); break;
    case Qt::RightEdge: pos = QPoint(anchor.right() + 1, anchor.center().y() - totalH / 2); break;
    case Qt::LeftEdge: pos = QPoint(anchor.left() - m_width, anchor.center().y() - totalH / 2); break;
    }
    // Keep on screen along the other axis; the arrow still points at the anchor.
    pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() - m_width + 1)));
    pos.setY(std::clamp(pos.y(), avail.top(), std::max(avail.top(), avail.bottom() - totalH + 1)));

    // The popover's edge facing the anchor carries the arrow.
    switch (side) {
    case Qt::BottomEdge: m_arrowEdge = Qt::TopEdge; break;
    case Qt::TopEdge: m_arrowEdge = Qt::BottomEdge; break;
    case Qt::RightEdge: m_arrowEdge = Qt::LeftEdge; break;
    case Qt::LeftEdge: m_arrowEdge = Qt::RightEdge; break;
    }
    const int minOffset = Radius::popover + kArrowWidth / 2;
    if (vertical)
        m_arrowOffset = std::clamp(anchor.center().x() - pos.x(), minOffset, m_width - minOffset);
    else
        m_arrowOffset = std::clamp(anchor.center().y() - pos.y(), minOffset, totalH - minOffset);

    relayout();
    setFixedSize(size);
    move(pos);
    show();
    if (!Style::canTranslucent())
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
    else
        clearMask();
    update();
}

void Popover::showFor(QWidget* anchor, Qt::Edge edge)
{
    if (!anchor)
        return;
    showAt(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()), edge);
}

QPainterPath Popover::shape() const
{
    QRectF body = QRectF(rect());
    switch (m_arrowEdge) {
    case Qt::TopEdge: body.adjust(0, kArrowHeight, 0, 0); break;
    case Qt::BottomEdge: body.adjust(0, 0, 0, -kArrowHeight); break;
    case Qt::LeftEdge: body.adjust(kArrowHeight, 0, 0, 0); break;
    case Qt::RightEdge: body.adjust(0, 0, -kArrowHeight, 0); break;
    }
    body.adjust(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, Radius::popover, Radius::popover);
    const qreal o = m_arrowOffset, hw = kArrowWidth / 2.0, ah = kArrowHeight;
    QPolygonF arrow;
    switch (m_arrowEdge) {
    case Qt::TopEdge: arrow << QPointF(o - hw, body.top() + 1) << QPointF(o, body.top() - ah) << QPointF(o + hw, body.top() + 1); break;
    case Qt::BottomEdge: arrow << QPointF(o - hw, body.bottom() - 1) << QPointF(o, body.bottom() + ah) << QPointF(o + hw, body.bottom() - 1); break;
    case Qt::LeftEdge: arrow << QPointF(body.left() + 1, o - hw) << QPointF(body.left() - ah, o) << QPointF(body.left() + 1, o + hw); break;
    case Qt::RightEdge: arrow << QPointF(body.right() - 1, o - hw) << QPointF(body.right() + ah, o) << QPointF(body.right() - 1, o + hw); break;
    }
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    return path.united(tip).simplified();
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::color(Token::lineStrong), 1));
    p.setBrush(Theme::color(Token::raised));
    p.drawPath(shape());
}

void Popover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

void Popover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!Style::canTranslucent() && isVisible())
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
}

}  // namespace korvane
