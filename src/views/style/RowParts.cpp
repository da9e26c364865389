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

std::optional<QPoint> RowClick::take(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressPos = static_cast<const QMouseEvent*>(event)->position().toPoint();
        return std::nullopt;
    case QEvent::MouseButtonRelease: {
        const auto* me = static_cast<const QMouseEvent*>(event);
        const QPoint at = me->position().toPoint();
        if (me->button() == Qt::LeftButton && (at - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return at;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

}  // namespace korvane
