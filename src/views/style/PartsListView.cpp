/*
 * A list whose rows hold separately clickable parts, each known by a row and a part number. Hover
 * and press are kept as such pairs, with row -1 for none, and a change repaints just the rows
 * concerned. A release acts only when it lands on the part that notePress recorded before it, and
 * then calls pressPart. Menus asked for by mouse or keyboard both end in openRowMenu.
 */
#include "views/style/PartsListView.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <utility>

namespace korvane {

PartsListView::PartsListView(QWidget* parent) : QListView(parent)
{
    // Row heights differ: the view asks each row once per width and keeps
    // the answers, so the scroll range is the whole list at once.
    setUniformItemSizes(false);
    setLayoutMode(QListView::SinglePass);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(20);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Lets move events arrive with no button held, which hovering depends on.
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void PartsListView::updateRow(int row)
{
    // Callers pass -1 for no row, and a remembered row may lie past the end once the model has
    // shrunk; both are ignored.
    if (model() && row >= 0 && row < model()->rowCount())
        viewport()->update(visualRect(model()->index(row, 0)));
}

void PartsListView::setHover(int row, int part)
{
    if (row == m_hoverRow && part == m_hoverPart)
        return;
    // Both rows need a repaint, the old one to lose its highlight and the new one to gain it.
    // Moving between parts of one row repaints that row.
    updateRow(m_hoverRow);
    m_hoverRow = row;
    m_hoverPart = part;
    updateRow(m_hoverRow);
}

void PartsListView::notePress(int row, int part)
{
    m_pressedRow = row;
    m_pressedPart = part;
    updateRow(row);
}

bool PartsListView::menuKey(const QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()
        || !(event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() & Qt::ShiftModifier)))
        return false;
    // There is no pointer position to use, so the menu opens at the row's lower left corner.
    openRowMenu(current.row(), viewport()->mapToGlobal(visualRect(current).bottomLeft()));
    return true;
}

void PartsListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex i = indexAt(pos);
    // Forgotten before any check, so a release that does nothing also ends the press. A press on
    // row 2 released on row 3, or on another part of row 2, triggers nothing; without a noted
    // press, -1 matches no valid row.
    const int pressedRow = std::exchange(m_pressedRow, -1);
    const int pressedPart = std::exchange(m_pressedPart, 0);
    updateRow(pressedRow);
    if (event->button() != Qt::LeftButton || !i.isValid() || i.row() != pressedRow)
        return;
    if (partAt(i, pos) == pressedPart)
        pressPart(pressedRow, pressedPart);
}

void PartsListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click on a part is a second click, not an edit.
    mousePressEvent(event);
}

void PartsListView::leaveEvent(QEvent* event)
{
    setHover(-1, 0);
    QListView::leaveEvent(event);
}

void PartsListView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool mouse = event->reason() == QContextMenuEvent::Mouse;
    // From the keyboard the pointer may be anywhere, so the current row is meant rather than the
    // one under it.
    const QModelIndex i = mouse ? indexAt(event->pos()) : currentIndex();
    if (i.isValid())
        openRowMenu(i.row(), mouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(i).bottomLeft()));
}

void PartsListView::focusInEvent(QFocusEvent* event)
{
    // Reached with the keyboard: the current row shows its ring (the first
    // row when none was current yet).
    const bool keys = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // Written on every focus change into the view, so focus by mouse clears what an earlier Tab
    // set.
    setProperty("keyboardFocus", keys);
    // Comes before the base handler, which would otherwise choose a current item by itself instead
    // of firstKeyboardRow.
    if (keys && !currentIndex().isValid() && model() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(firstKeyboardRow(), 0));
    QListView::focusInEvent(event);
    viewport()->update();
}

}  // namespace korvane
