/*
 * Places a popup beside an anchor rectangle and paints it and its arrow as one outline. showAt()
 * stores the anchor and the wanted edge; place() turns these, the content's height and the
 * available area into a size, a position, an arrow edge and an arrow offset. shape() reads the
 * last two, both for painting and for the window mask used where translucency isn't available.
 * While the popover is open, layout requests caught by eventFilter() lead back to place() through
 * a queued call, which uses the stored anchor again.
 */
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
#include <QTimer>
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
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    relayout();
}

// takeWidget() hands the old content back, so deleting it here is what frees it. Null leaves the
// popover empty, with a content height of 0.
void Popover::setContent(QWidget* content)
{
    if (m_content)
        m_content->removeEventFilter(this);
    delete m_scroll->takeWidget();
    m_content = content;
    if (content) {
        m_scroll->setWidget(content);
        content->setAutoFillBackground(false);  // setWidget turned it on; the popover paints
        // Its layout asking again means its height may have changed.
        content->installEventFilter(this);
    }
    // A hidden popover can wait: showAt() places it before showing it.
    if (isVisible())
        placeSoon();
}

// Only stored: the new width counts from the next place().
void Popover::setPopoverWidth(int width)
{
    m_width = width;
}

void Popover::setMaximumContentHeight(int height)
{
    m_maxContentHeight = height;
}

// The arrow's side gets 7 px more, so the content stays 16 px inside the body: with the arrow on
// top the margins are 16, 23, 16, 16.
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

// Placing comes before showing, so the window first appears at its final size and spot. place()
// leaves the mask alone while hidden, which is why it is set here after show().
void Popover::showAt(const QRect& anchor, Qt::Edge edge)
{
    m_anchor = anchor;
    m_edge = edge;
    place();
    show();
    if (!Style::canTranslucent())
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
    else
        clearMask();
    update();
}

bool Popover::eventFilter(QObject* watched, QEvent* event)
{
    // The content's own layout, or the content telling the viewport its size
    // hint changed (a plain label whose text changed).
    if ((watched == m_content || watched == m_scroll->viewport()) && event->type() == QEvent::LayoutRequest
        && isVisible())
        placeSoon();
    return QWidget::eventFilter(watched, event);
}

void Popover::placeSoon()
{
    // After the content's layout has settled: the request that called this
    // is handled by the content after the filter returns.
    if (m_placeQueued)
        return;
    // Requests that arrive before the timer fires share one placement. The flag drops before
    // place() runs, so a layout request caused by the placement itself can still queue another.
    m_placeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_placeQueued = false;
        if (isVisible())
            place();
    });
}

// heightForWidth() is negative for content whose height doesn't depend on its width; the size hint
// serves then. The upper bound is never below the minimum height, because std::clamp needs ordered
// bounds.
int Popover::contentHeightAt(int width) const
{
    if (!m_content)
        return 0;
    int h = m_content->heightForWidth(width);
    if (h < 0)
        h = m_content->sizeHint().height();
    return std::clamp(h, m_content->minimumHeight(), std::max(m_content->minimumHeight(), m_content->maximumHeight()));
}

void Popover::place()
{
    const QRect anchor = m_anchor;
    const Qt::Edge edge = m_edge;
    // A flip stays on the same axis, so what is worked out from the wanted edge also holds for the
    // opposite one.
    const bool vertical = edge == Qt::TopEdge || edge == Qt::BottomEdge;
    // An anchor whose centre is on no screen uses the primary one.
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect avail = !m_keepWithin.isEmpty() ? m_keepWithin
                        : screen             ? screen->availableGeometry()
                                             : QRect(0, 0, 4096, 4096);

    // The room the screen leaves: beside the anchor the whole screen's height,
    // above or below it the larger side.
    const int horizontalExtra = 2 * kMargin + (vertical ? 0 : kArrowHeight);
    // Only the arrow's axis pays for the arrow: below its anchor, a 360 wide popover leaves 360 -
    // 32 = 328 for content, and 39 of its height is margins and arrow.
    const int verticalExtra = 2 * kMargin + (vertical ? kArrowHeight : 0);
    const int room = vertical ? std::max(anchor.top() - avail.top(), avail.bottom() - anchor.bottom())
                              : avail.height();
    // With 300 px of room above or below, the content gets at most 300 - 39 = 261. The floor of 64
    // wins even where the room is smaller.
    const int maxH = std::max(kMargin * 4, std::min(m_maxContentHeight, room - verticalExtra));
    if (m_roomListener)
        m_roomListener(maxH);

    // Size: the fixed width; the content's height at that width up to the
    // maximum. Past it the content scrolls and is narrowed by the scroll bar,
    // so no line ends under the bar.
    const int fullW = m_width - horizontalExtra;
    int contentW = fullW;
    int contentH = contentHeightAt(contentW);
    m_scrolls = contentH > maxH;
    if (m_scrolls) {
        contentW = fullW - m_scroll->verticalScrollBar()->sizeHint().width() - kScrollGap;
        // Narrower text can wrap into more lines, so the height is asked again.
        contentH = contentHeightAt(contentW);
    }
    if (m_content && m_content->width() != contentW)
        m_content->setFixedWidth(contentW);
    const int shownH = std::min(contentH, maxH);
    // The policy is set outright rather than as needed, so the bar shows exactly when its width
    // was taken off the content.
    m_scroll->setVerticalScrollBarPolicy(m_scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int totalH = shownH + verticalExtra;
    const QSize size(m_width, totalH);

    // Flip to the opposite side when the preferred one has no room.
    Qt::Edge side = edge;
    // Above and below swap only if the wanted side is too short and the other is larger. In an
    // area from 0 to 999, an anchor from 870 to 899 and a height of 300 reach 1199, and 870 above
    // beats 100 below, so it opens above.
    if (edge == Qt::BottomEdge && anchor.bottom() + totalH > avail.bottom()
        && anchor.top() - avail.top() > avail.bottom() - anchor.bottom())
        side = Qt::TopEdge;
    else if (edge == Qt::TopEdge && anchor.top() - totalH < avail.top()
             && avail.bottom() - anchor.bottom() > anchor.top() - avail.top())
        side = Qt::BottomEdge;
    else if (edge == Qt::RightEdge && anchor.right() + m_width > avail.right())
        side = Qt::LeftEdge;
    else if (edge == Qt::LeftEdge && anchor.left() - m_width < avail.left())
        side = Qt::RightEdge;

    // QRect's bottom() and right() are the last pixel inside, hence the + 1: an anchor from 400 to
    // 429 has the popover start at 430 below it, or end at 399 above it.
    QPoint pos;
    switch (side) {
    case Qt::BottomEdge: pos = QPoint(anchor.center().x() - m_width / 2, anchor.bottom() + 1); break;
    case Qt::TopEdge: pos = QPoint(anchor.center().x() - m_width / 2, anchor.top() - totalH); break;
    case Qt::RightEdge: pos = QPoint(anchor.right() + 1, anchor.center().y() - totalH / 2); break;
    case Qt::LeftEdge: pos = QPoint(anchor.left() - m_width, anchor.center().y() - totalH / 2); break;
    }
    // Keep on screen along the other axis; the arrow still points at the anchor.
    pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() - m_width + 1)));
    // The inner max keeps the bounds ordered when the popover is larger than the area; it then
    // sits at the area's top or left.
    pos.setY(std::clamp(pos.y(), avail.top(), std::max(avail.top(), avail.bottom() - totalH + 1)));

    // The popover's edge facing the anchor carries the arrow.
    switch (side) {
    case Qt::BottomEdge: m_arrowEdge = Qt::TopEdge; break;
    case Qt::TopEdge: m_arrowEdge = Qt::BottomEdge; break;
    case Qt::RightEdge: m_arrowEdge = Qt::LeftEdge; break;
    case Qt::LeftEdge: m_arrowEdge = Qt::RightEdge; break;
    }
    // The arrow's base must stay clear of the rounded corners. In an area from 0 to 999, an anchor
    // centred at x 900 wants a 360 wide popover at 720; it is held at 640, and the arrow moves to
    // 260 to keep pointing at 900.
    const int minOffset = Radius::popover + kArrowWidth / 2;
    if (vertical)
        m_arrowOffset = std::clamp(anchor.center().x() - pos.x(), minOffset, m_width - minOffset);
    else
        m_arrowOffset = std::clamp(anchor.center().y() - pos.y(), minOffset, totalH - minOffset);

    // The margins depend on the arrow edge just chosen.
    relayout();
    if (this->size() != size)
        setFixedSize(size);
    if (this->pos() != pos)
        move(pos);
    // The arrow can move without a size change, and resizeEvent() doesn't run then, so the mask is
    // renewed here too.
    if (isVisible()) {
        if (!Style::canTranslucent())
            setMask(QRegion(shape().toFillPolygon().toPolygon()));
        update();
    }
}

// The anchor's place is read once, at this call; later placements don't follow the widget if it
// moves.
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
    // Half a pixel in, the 1 px outline falls on whole pixels and stays inside the widget.
    body.adjust(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, Radius::popover, Radius::popover);
    const qreal o = m_arrowOffset, hw = kArrowWidth / 2.0, ah = kArrowHeight;
    QPolygonF arrow;
    switch (m_arrowEdge) {
    // The base lies 1 px inside the body so that the two shapes overlap and unite without a line
    // between them: with the body's top at 7.5 the base is at 8.5 and the tip at 0.5.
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

// Emitting from the hide covers Esc, a click outside and a plain hide() alike.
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
