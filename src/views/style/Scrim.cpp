/*
 * Fills a child widget laid over the whole window with a translucent colour, and filters the
 * window's events to keep its size and its place on top.
 */
#include "views/style/Scrim.h"

#include "views/style/Theme.h"

#include <QEvent>
#include <QPainter>

namespace korvane {

Scrim::Scrim(QWidget* window) : QWidget(window)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    raise();
}

void Scrim::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void Scrim::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor c = Theme::scrim();
    // An opacity above 0 replaces the scheme colour's own alpha.
    if (m_opacity > 0)
        c.setAlphaF(float(m_opacity));
    p.fillRect(rect(), c);
}

bool Scrim::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // A child added later would lie above the scrim. Whatever belongs over it must be raised after
    // being added.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
        raise();
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane
