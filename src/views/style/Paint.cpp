/*
 * Draws the plain shapes controls are made of and mixes colours for them. The drawing functions
 * work out their geometry from the rectangle they are given and leave pen, brush and antialiasing
 * as they found them, since each saves and restores the painter, hoverTint by going through
 * roundedRect. The two colour functions touch no painter and only compute a new colour.
 */
#include "views/style/Paint.h"

#include <QPainter>

namespace korvane::Paint {

// An invalid colour means that part is left out, so with both invalid nothing is drawn.
void roundedRect(QPainter* p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& outline)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (outline.isValid()) {
        // Outline inside the shape: half a pixel in keeps the stroke crisp
        // and the outer edge where the shape says.
        const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        p->setPen(QPen(outline, 1));
        p->setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
        // The radius shrinks with the path so the curve stays concentric with the shape: 8 becomes
        // 7.5. A square corner would give -0.5, hence the floor at 0.
        p->drawRoundedRect(r, std::max<qreal>(0, radius - 0.5), std::max<qreal>(0, radius - 0.5));
    } else if (fill.isValid()) {
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawRoundedRect(rect, radius, radius);
    }
    p->restore();
}

void hoverTint(QPainter* p, const QRectF& rect, qreal radius)
{
    roundedRect(p, rect, radius, Theme::hover());
}

void focusRing(QPainter* p, const QRectF& shape, qreal radius, bool outside)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(Theme::color(Token::accent), 2));
    // The pen is centred on the path: 2 px out (outside) or in (inside)
    // puts the ring's near edge 1 px from the shape's edge.
    const qreal d = outside ? -2 : 2;
    // A negative d grows the rectangle and the radius together: radius 6 becomes 8 outside and 4
    // inside. The floor of 1 keeps an inside ring valid on shapes with a smaller radius than 3.
    const QRectF r = shape.adjusted(d, d, -d, -d);
    const qreal rr = std::max<qreal>(1, radius - d);
    p->drawRoundedRect(r, rr, rr);
    p->restore();
}

void chevron(QPainter* p, const QRectF& rect, Direction direction, const QColor& color, qreal width)
{
    const QPointF c = rect.center();
    // The shorter side sets the scale, so a rectangle that isn't square doesn't distort the
    // chevron. In 16 by 16, s is 8, a is 7.2 and b is 3: a stroke path 14.4 across and 6 deep.
    const qreal s = std::min(rect.width(), rect.height()) / 2.0;
    const qreal a = s * 0.9;    // half the span across
    const qreal b = s * 0.375;  // half the depth
    QPolygonF poly;
    switch (direction) {
    case Direction::Down: poly << QPointF(c.x() - a, c.y() - b) << QPointF(c.x(), c.y() + b) << QPointF(c.x() + a, c.y() - b); break;
    case Direction::Up: poly << QPointF(c.x() - a, c.y() + b) << QPointF(c.x(), c.y() - b) << QPointF(c.x() + a, c.y() + b); break;
    case Direction::Right: poly << QPointF(c.x() - b, c.y() - a) << QPointF(c.x() + b, c.y()) << QPointF(c.x() - b, c.y() + a); break;
    case Direction::Left: poly << QPointF(c.x() + b, c.y() - a) << QPointF(c.x() - b, c.y()) << QPointF(c.x() + b, c.y() + a); break;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPolyline(poly);
    p->restore();
}

void checkMark(QPainter* p, const QRectF& rect, const QColor& color, qreal width)
{
    const qreal w = rect.width(), h = rect.height();
    QPolygonF poly;
    // Fractions of each side, so the mark stretches with the rectangle. In 20 by 20 at the origin
    // the points are (4.8, 10.4), (8.6, 14) and (15.2, 6.4).
    poly << QPointF(rect.left() + w * 0.24, rect.top() + h * 0.52) << QPointF(rect.left() + w * 0.43, rect.top() + h * 0.70)
         << QPointF(rect.left() + w * 0.76, rect.top() + h * 0.32);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPolyline(poly);
    p->restore();
}

QColor shade(const QColor& base, qreal amount)
{
    const QColor target = amount >= 0 ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // The share of the way to the target: a channel at 0.5 goes to 0.6 for an amount of 0.2 and to
    // 0.4 for -0.2. Beyond 1 it would overshoot the target. Alpha stays that of the base.
    const qreal t = std::abs(amount);
    return QColor::fromRgbF(float(base.redF() + (target.redF() - base.redF()) * t),
                            float(base.greenF() + (target.greenF() - base.greenF()) * t),
                            float(base.blueF() + (target.blueF() - base.blueF()) * t), base.alphaF());
}

QColor over(const QColor& base, const QColor& top)
{
    // The base's own alpha is ignored and the result is opaque. A top channel of 1 at alpha 0.25
    // over 0.4 gives 0.25 + 0.3 = 0.55.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)), float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)));
}

}  // namespace korvane::Paint
