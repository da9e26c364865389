/*
 * Shows row tooltips, sends made-up left clicks to a viewport and tells real clicks from drags.
 * RowClick keeps the last press position between events, so it must see the press before its
 * release.
 */
#include "views/style/RowParts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace korvane {

bool RowParts::showTip(QHelpEvent* event, const QAbstractItemView& view, const QString& tip, const QRect& area)
{
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view.viewport(), area);
    return true;
}

// sendEvent() delivers at once, so the handlers of both press and release have run when this
// returns.
bool RowParts::clickIn(QWidget* viewport, const QRect& area)
{
    if (area.isEmpty())
        return false;
    const QPointF at = QRectF(area).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
    return true;
}

std::optional<QPoint> RowClick::take(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressPos = static_cast<const QMouseEvent*>(event)->position().toPoint();
        return std::nullopt;
    case QEvent::MouseButtonRelease: {
        const auto* me = static_cast<const QMouseEvent*>(event);
        const QPoint at = me->position().toPoint();
        // The distance is the sum of both axes and must stay below the limit: with a drag distance
        // of 10, a move of 6 and 3 is a click, 5 and 5 is not.
        if (me->button() == Qt::LeftButton && (at - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return at;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

}  // namespace korvane
