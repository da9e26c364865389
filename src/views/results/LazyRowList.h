#pragma once
// A scrolling column whose rows are made only as they come into view: a
// first batch at once, another whenever the person scrolls near the end of
// what is made. Each row is known by a key and a stamp of what it shows:
// `setRows` keeps every made row whose key and stamp are unchanged (moved
// to its new place, and given `update` for what changes in place, such as a
// tick), makes anew only the rows whose stamp changed and drops the rows
// that left, so a change costs the rows it touches, not the whole list.
//
//     list->setRows({count, keyOf, stampOf, make, update});
//
// Main thread. The callbacks are asked only about the rows being made or
// kept (the first `madeRows()`), never about the whole list.
#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <functional>

class QVBoxLayout;

namespace korvane {

class LazyRowList : public QScrollArea {
    Q_OBJECT
public:
    struct Source {
        int count = 0;
        std::function<QString(int)> key;       // row i's identity
        std::function<size_t(int)> stamp;      // what row i shows; a new stamp makes it anew
        std::function<QWidget*(int)> make;     // row i, made
        std::function<void(QWidget*, int)> update;  // optional: row i kept, brought up to date in place
    };

    // `batch`: how many rows are made at once.
    explicit LazyRowList(int batch, QWidget* parent = nullptr);

    void setRows(Source source);
    // The column's margins and the space between rows.
    void setColumn(const QMargins& margins, int spacing);
    // The height asked of the layout (it may give more); unset: as many rows
    // as are made, up to QScrollArea's own limit.
    void setPreferredHeight(int px) { m_preferredHeight = px; updateGeometry(); }
    QSize sizeHint() const override;
    // The rows present now, in list order.
    const QList<QWidget*>& rows() const { return m_order; }
    // How many rows were made since the list was created (tests count
    // them to see that a change made no row it did not touch).
    int madeCount() const { return m_made; }

private:
    struct Made {
        QWidget* widget = nullptr;
        size_t stamp = 0;
    };
    void fill(int want);
    void growWhenNearTheEnd();

    int m_batch;
    Source m_source;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHash<QString, Made> m_rows;
    QList<QWidget*> m_order;
    int m_made = 0;
    bool m_filling = false;
    int m_preferredHeight = 0;
};

}  // namespace korvane
