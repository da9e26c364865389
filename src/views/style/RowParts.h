#pragma once
// What the long lists (a QListView, a model and a delegate that paints each
// row's parts) share about the parts of a row: where a part is, a click on
// one, the tooltip of one, and what counts as a click on the viewport.
//
// The delegates these templates take answer, from one layout:
//     Hit hit(const QRect& rowRect, int row, const QPoint& pos) const;
//     QRect partRect(const QRect& rowRect, int row, Hit part) const;
// Main thread only.
#include <QListView>
#include <QPoint>
#include <QRect>

#include <optional>

class QAbstractItemView;
class QEvent;
class QHelpEvent;

namespace korvane {

namespace RowParts {

// Where `part` of `row` is drawn in the list's viewport, the row scrolled
// into view first; empty for a row the list doesn't have.
template <typename Delegate>
QRect shownPart(QListView& list, const Delegate& delegate, int row, typename Delegate::Hit part)
{
    if (row < 0 || row >= list.model()->rowCount())
        return {};
    const QModelIndex index = list.model()->index(row, 0);
    list.scrollTo(index);
    return delegate.partRect(list.visualRect(index), row, part);
}

// The same on the screen (for anchoring a popover); the whole row where
// that part isn't drawn.
template <typename Delegate>
QRect globalPart(QListView& list, const Delegate& delegate, int row, typename Delegate::Hit part)
{
    QRect r = shownPart(list, delegate, row, part);
    if (!r.isValid())
        r = list.visualRect(list.model()->index(row, 0));
    return QRect(list.viewport()->mapToGlobal(r.topLeft()), r.size());
}

// A click at `pos` in the viewport: `activate(row, part)` for the part
// under it; nothing off the rows.
template <typename Delegate, typename Activate>
void clickAt(const QListView& list, const Delegate& delegate, const QPoint& pos, Activate&& activate)
{
    const QModelIndex index = list.indexAt(pos);
    if (!index.isValid())
        return;
    activate(index.row(), delegate.hit(list.visualRect(index), index.row(), pos));
}

// A click in the middle of `part` of `row` (scrolled into view); false
// where that part isn't drawn.
template <typename Delegate, typename Activate>
bool clickPart(QListView& list, const Delegate& delegate, int row, typename Delegate::Hit part, Activate&& activate)
{
    const QRect r = shownPart(list, delegate, row, part);
    if (!r.isValid())
        return false;
    clickAt(list, delegate, r.center(), activate);
    return true;
}

// A left click (press and release) in the middle of `area` of `viewport`,
// delivered as the pointer would deliver it; false for an empty area.
bool clickIn(QWidget* viewport, const QRect& area);

// Answers a delegate's tooltip event with `tip`, shown while the pointer
// stays inside `area` (viewport coordinates); an empty tip hides any tooltip
// shown and leaves the event to others (returns false).
bool showTip(QHelpEvent* event, const QAbstractItemView& view, const QString& tip, const QRect& area);

}  // namespace RowParts

// A click on a list's viewport, told from a drag: a left press and its
// release less than the platform's drag distance apart. Feed it the
// viewport's presses and releases.
class RowClick {
public:
    // Where the click was, when `event` is the release that ends one.
    std::optional<QPoint> take(const QEvent* event);

private:
    QPoint m_pressPos;
};

}  // namespace korvane
