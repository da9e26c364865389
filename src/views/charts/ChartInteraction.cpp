/*
 * Turns raw pointer and resize events into drags, clicks, a context menu and delayed repaints. A
 * press recorded by ChartPress is used up by whichever of startsDrag and clicks accepts it first,
 * so one press never gives both. Menu entries are chosen elsewhere from the item's facts and
 * carried out through the host's callbacks. ResizeSettle holds a flag that its timer clears after
 * the last new size.
 */
#include "views/charts/ChartInteraction.h"

#include "views/ItemActionList.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace korvane {

QMimeData* chartDragData(const FileNode* node)
{
    if (!node || node->isSynthetic())
        return nullptr;
    auto* data = new QMimeData;
    const QString path = node->path();
    data->setText(path);
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

bool startChartDrag(QWidget* source, const FileNode* node)
{
    QMimeData* data = chartDragData(node);
    if (!data)
        return false;
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    return true;
}

void execChartMenu(QWidget* parent, const QPoint& globalPos, FileNode* hovered, const FileNode* focus,
                   bool offerGoUp, const ChartHost& host)
{
    ItemFacts facts;
    facts.focus = focus;
    facts.offerGoUp = offerGoUp;
    const QList<ItemAction> actions = itemActions(hovered, ItemContext::Chart, facts);
    if (actions.isEmpty())
        return;
    QMenu menu(parent);
    for (const ItemAction& a : actions) {
        if (a.kind == ItemActionKind::Separator) {
            menu.addSeparator();
            continue;
        }
        // The handler gets copies of the kind, the host and the node pointer, so it does not
        // depend on the loop variable.
        const ItemActionKind kind = a.kind;
        QObject::connect(menu.addAction(a.text), &QAction::triggered, &menu, [host, hovered, kind] {
            // The chart's host carries the action out.
            if (kind == ItemActionKind::ShowInFileManager && host.reveal)
                host.reveal(hovered);
            else if (kind == ItemActionKind::Collect && host.collect)
                host.collect(hovered);
            else if (kind == ItemActionKind::GoUp && host.goUp)
                host.goUp();
        });
    }
    menu.exec(globalPos);
}

void ChartPress::press(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pos = event.position();
}

bool ChartPress::startsDrag(const QMouseEvent& event)
{
    // A move event reports no changed button, so the held state comes from buttons(), not
    // button().
    if (!m_pressed || !(event.buttons() & Qt::LeftButton) ||
        (event.position() - m_pos).manhattanLength() < QApplication::startDragDistance())
        return false;
    // Cleared before the caller starts the drag, so later moves cannot start a second one and a
    // release is no longer a click.
    m_pressed = false;
    return true;
}

bool ChartPress::clicks(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton || !m_pressed)
        return false;
    m_pressed = false;
    return true;
}

namespace {
constexpr int kChartSettleMs = 120;
}

ResizeSettle::ResizeSettle(QWidget* owner)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kChartSettleMs);
    QObject::connect(&m_timer, &QTimer::timeout, owner, [this, owner] {
        m_settling = false;
        owner->update();
    });
}

void ResizeSettle::resized(QSize size, bool hasPicture, QSize pictureSize)
{
    // Qt may repeat a resize to the same size (pending events); only a new
    // size starts the wait.
    if (size == m_lastSize)
        return;
    m_lastSize = size;
    if (hasPicture && size != pictureSize) {
        m_settling = true;
        // Starting a running timer restarts it, so the wait counts from the latest new size:
        // resizes at 0, 50 and 100 ms repaint at about 220 ms.
        m_timer.start();
    }
}

}  // namespace korvane
