// Small painting helpers shared by the style and the components, so every
// rounded shape, outline, ring and hover highlight is drawn the same way.
// All take colours read at paint time.
#pragma once

#include "views/style/Theme.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace korvane::Paint {

enum class Direction { Up, Down, Left, Right };

// A rounded rectangle filled with `fill` and, when `outline` is valid, a 1 px
// outline drawn inside the shape.
void roundedRect(QPainter* p, const QRectF& rect, qreal radius, const QColor& fill,
                 const QColor& outline = QColor());

// The row highlight under the hovered node.
void hoverTint(QPainter* p, const QRectF& rect, qreal radius);

// A 2 px accent ring. Inside: 1 px in from the edge of `shape` (fields, check
// boxes). Outside: 1 px clear of `shape` (buttons, which reserve the room).
void focusRing(QPainter* p, const QRectF& shape, qreal radius, bool outside);
// Pixels a control keeps around its shape for an outside ring.
inline constexpr int kFocusMargin = 3;

// A chevron of 1.5 px stroke centred in `rect`.
void chevron(QPainter* p, const QRectF& rect, Direction direction, const QColor& color, qreal width = 1.5);
// A check mark of `width` stroke centred in `rect`.
void checkMark(QPainter* p, const QRectF& rect, const QColor& color, qreal width = 1.8);

// `base` mixed towards white (amount > 0) or black (amount < 0), 0..1.
QColor shade(const QColor& base, qreal amount);
// `over` composited onto an opaque `base`.
QColor over(const QColor& base, const QColor& over);

}  // namespace korvane::Paint
