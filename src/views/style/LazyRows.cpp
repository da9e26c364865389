#include "views/style/LazyRows.h"

#include "views/style/CoalescedRefresh.h"

#include <QEvent>
#include <QLayoutItem>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace korvane {

namespace {
// Turns scrolling and resizing into one call of `need` per event-loop turn:
// rows are never made in the middle of a layout pass.
class LazyRowsFollower : public QObject {
public:
    LazyRowsFollower(QScrollArea* scroll, QObject* context, std::function<void()> need)
        : QObject(context), m_refresh(new CoalescedRefresh(this, [need = std::move(need)](int) { need(); }))
    {
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_refresh->request(); });
        connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { m_refresh->request(); });
        scroll->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_refresh->request();
        return false;
    }

private:
    CoalescedRefresh* m_refresh;
};
}  // namespace

LazyRows::LazyRows(QVBoxLayout* column, int firstItem, Hooks hooks)
    : m_column(column), m_first(firstItem), m_hooks(std::move(hooks))
{
}

LazyRows::~LazyRows() = default;

int LazyRows::indexOf(const QString& key) const
{
    return int(m_keys.indexOf(key));
}

QWidget* LazyRows::makeRow(int index)
{
    ++m_constructions;
    return m_hooks.make(index);
}

void LazyRows::drop(QWidget* row)
{
    row->hide();
    row->setParent(nullptr);  // out of the layout at once, freed once the event returns
    row->deleteLater();
}

// Puts the row at its place in the column unless it is there already.
void LazyRows::place(int index, QWidget* row)
{
    const int at = m_first + index;
    if (QLayoutItem* item = m_column->itemAt(at); item && item->widget() == row)
        return;
    m_column->removeWidget(row);
    m_column->insertWidget(at, row);
}

void LazyRows::setKeys(QList<QString> keys, int want)
{
    QHash<QString, int> before;
    before.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        before.insert(m_keys.at(i), i);
    // Rows far below what the view needs (made while the list was scrolled
    // down, then scrolled back up) are let go: every made row costs each
    // change its place in the layout.
    const int makeUpTo = std::min(int(keys.size()), want);
    const QList<QWidget*> oldRows = std::exchange(m_rows, {});
    const QList<size_t> oldStamps = std::exchange(m_stamps, {});
    m_keys = std::move(keys);
    std::vector<char> kept(size_t(oldRows.size()), 0);
    QList<QWidget*> remade;
    for (int i = 0; i < makeUpTo; ++i) {
        const auto found = before.constFind(m_keys.at(i));
        const size_t stamp = m_hooks.stamp ? m_hooks.stamp(i) : 0;
        QWidget* row = nullptr;
        if (found != before.cend() && !kept[size_t(*found)]) {
            kept[size_t(*found)] = 1;
            row = oldRows.at(*found);
            if (stamp != oldStamps.at(*found)) {
                ++m_updates;
                if (m_hooks.update) {
                    m_hooks.update(row, i);
                } else {
                    remade.append(row);
                    row = m_hooks.make(i);
                }
            }
        } else {
            row = makeRow(i);
        }
        m_rows.append(row);
        m_stamps.append(stamp);
    }
    for (int i = 0; i < oldRows.size(); ++i) {
        if (!kept[size_t(i)])
            drop(oldRows.at(i));
    }
    for (QWidget* row : std::as_const(remade))
        drop(row);
    for (int i = 0; i < m_rows.size(); ++i)
        place(i, m_rows.at(i));
}

void LazyRows::grow(int want)
{
    const int upTo = std::min(want, int(m_keys.size()));
    for (int i = int(m_rows.size()); i < upTo; ++i) {
        QWidget* row = makeRow(i);
        m_rows.append(row);
        m_stamps.append(m_hooks.stamp ? m_hooks.stamp(i) : 0);
        place(i, row);
    }
}

void LazyRows::clear()
{
    for (QWidget* row : std::as_const(m_rows))
        drop(row);
    m_rows.clear();
    m_stamps.clear();
    m_keys.clear();
}

int LazyRows::wanted(const QScrollArea* scroll, int minRowHeight)
{
    // Before the first show the view has no height of its own yet.
    const int view = std::max(scroll->viewport()->height(), 480);
    const int offset = scroll->verticalScrollBar()->value();
    return (offset + 2 * view) / std::max(1, minRowHeight) + 1;
}

void LazyRows::follow(QScrollArea* scroll, QObject* context, std::function<void()> need)
{
    new LazyRowsFollower(scroll, context, std::move(need));
}

QVBoxLayout* LazyRows::scrollColumn(QScrollArea* scroll, const QMargins& margins, int spacing)
{
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    scroll->setWidget(column);
    column->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return layout;
}

}  // namespace korvane
