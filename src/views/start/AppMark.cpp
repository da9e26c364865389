/*
 * Paints the mark from vectors and a themed leaf pixmap, scaling its measures from the widget's
 * width and repainting when the theme scheme changes.
 */
#include "views/start/AppMark.h"

#include "views/style/Icons.h"
#include "views/style/Theme.h"

#include <QPainter>

namespace korvane {

AppMark::AppMark(int size, QWidget* parent) : QWidget(parent)
{
    setFixedSize(size, size);
    connect(Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
}

void AppMark::paintEvent(QPaintEvent*)
{
    // Proportions of the 92-point original: 6 of margin, corners of 20, a
    // 44-point leaf.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    const qreal inset = s * 6 / 92;
    const QRectF tile = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(Token::accentFill));
    const qreal radius = s * 20 / 92;
    p.drawRoundedRect(tile, radius, radius);
    // The leaf never gets smaller than 8 pixels, which matters below a size of 17. At size 46 the
    // inset is 3, the radius 10 and the leaf 22.
    const int px = std::max(8, int(s * 44 / 92));
    const QPixmap leaf = Icons::pixmap(QStringLiteral("leaf.fill"), px, Theme::color(Token::onFill), devicePixelRatioF());
    p.drawPixmap(QPointF(tile.center().x() - px / 2.0, tile.center().y() - px / 2.0), leaf);
}

}  // namespace korvane
