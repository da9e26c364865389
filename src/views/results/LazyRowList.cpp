/*
 * Shows a long list while making only part of its rows as widgets. setRows goes through fill,
 * which reuses, makes and drops rows by key and stamp, while scrolling and range changes go
 * through growWhenNearTheEnd, which only appends. Both keep m_rows and m_order in step with the
 * layout, whose last item is a stretch that holds the rows at the top. The source is kept between
 * calls, so its callbacks must stay valid until the next setRows.
 */
#include "views/results/LazyRowList.h"

#include <QHash>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvane {

// A batch below 1 is raised to 1, since with 0 neither the first fill nor later growth would make
// a row.
LazyRowList::LazyRowList(int batch, QWidget* parent) : QScrollArea(parent), m_batch(std::max(1, batch))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget;
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addStretch(1);
    setWidget(m_column);
    m_column->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { growWhenNearTheEnd(); });
    // Appending rows changes the range, which runs the check again, so growth goes on until more
    // than one viewport lies below or the source runs out.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { growWhenNearTheEnd(); });
}

void LazyRowList::setColumn(const QMargins& margins, int spacing)
{
    m_layout->setContentsMargins(margins);
    m_layout->setSpacing(spacing);
}

QSize LazyRowList::sizeHint() const
{
    QSize hint = QScrollArea::sizeHint();
    if (m_preferredHeight > 0)
        hint.setHeight(m_preferredHeight);
    return hint;
}

void LazyRowList::setRows(Source source)
{
    m_source = std::move(source);
    // As many rows as were shown stay shown (at least one batch).
    fill(std::max(int(m_order.size()), m_batch));
}

void LazyRowList::fill(int want)
{
    // Keeps the scroll bar signals from starting a growth while the rows and the layout are half
    // changed.
    m_filling = true;
    want = std::min(want, m_source.count);
    QHash<QString, Made> before = std::move(m_rows);
    m_rows.clear();
    QList<QWidget*> order;
    order.reserve(want);
    for (int i = 0; i < want; ++i) {
        // Keys must be unique within a source, because m_rows holds one widget per key.
        const QString key = m_source.key(i);
        const size_t stamp = m_source.stamp(i);
        auto it = before.find(key);
        QWidget* row = nullptr;
        if (it != before.end() && it->stamp == stamp) {
            row = it->widget;
            // Taken out of before so that only rows that left or whose stamp changed remain there
            // for removal.
            before.erase(it);
            if (m_source.update)
                m_source.update(row, i);
        } else {
            row = m_source.make(i);
            ++m_made;
        }
        m_rows.insert(key, Made{row, stamp});
        order.append(row);
    }
    // Rows that left or changed go once the event that changed them returns
    // (it may be a click on one of their own buttons).
    for (const Made& gone : std::as_const(before)) {
        gone.widget->hide();
        gone.widget->deleteLater();
    }
    // Old rows are still alive at this point, so a new row can't have the address of a removed one
    // and comparing pointers is reliable. When nothing moved, the layout is left alone.
    if (order != m_order) {
        while (QLayoutItem* item = m_layout->takeAt(0))
            delete item;
        for (QWidget* row : std::as_const(order))
            m_layout->addWidget(row);
        m_layout->addStretch(1);
        m_order = order;
    }
    m_filling = false;
}

void LazyRowList::growWhenNearTheEnd()
{
    if (m_filling || m_order.size() >= m_source.count)
        return;
    const QScrollBar* bar = verticalScrollBar();
    // More than one viewport height still lies below, so nothing is made yet: at maximum 2000,
    // value 1000 and height 600, 1000 pixels remain.
    if (bar->maximum() - bar->value() > viewport()->height())
        return;
    // The source is as it was: only the next rows are made.
    m_filling = true;
    const int want = std::min(int(m_order.size()) + m_batch, m_source.count);
    for (int i = int(m_order.size()); i < want; ++i) {
        QWidget* row = m_source.make(i);
        ++m_made;
        m_rows.insert(m_source.key(i), Made{row, m_source.stamp(i)});
        m_layout->insertWidget(m_layout->count() - 1, row);  // before the closing stretch
        m_order.append(row);
    }
    m_filling = false;
}

}  // namespace korvane
