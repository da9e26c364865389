#pragma once
// The History window's list of changes, as a Qt item view: a heading per
// day, newest day first, then that day's entries. The model holds the lines;
// what a row shows is worked out when it is painted (rows of one kind are
// all as high, so the scroll bar covers the whole list from the first paint
// without asking any row). The delegate paints a row and answers clicks and
// tooltips from one layout.
//
// An entry's row: its symbol, its name (struck through once put back), the
// detail line, the size, and while the item is in the Trash "Compare"
// (shrunk files that can be shown) and "Put back". Keyboard: the menu key
// (or Shift+F10) offers the current row's buttons. Main thread only.
#include "model/trash/HistoryEntry.h"
#include "views/style/PartsListView.h"

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QMenu;
class QPushButton;

namespace korvane {

class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // One line of the list: a day's heading or an entry of that day.
    struct Line {
        QDate day;
        std::optional<HistoryEntry> entry;  // absent: the day's heading
        std::optional<QDateTime> emptiedAt;
    };
    // What an entry's row paints.
    struct Row {
        QString name, detail, size, symbol;
        bool restored = false, there = false, compare = false;
    };

    // `inTrash`: the entry's item lies in the Trash now; `comparable`: its
    // row offers "Compare".
    HistoryListModel(std::function<bool(const HistoryEntry&)> inTrash,
                     std::function<bool(const HistoryEntry&)> comparable, QObject* parent = nullptr);

    // The lines, newest day first. Lines are kept by their entry (or day):
    // the view keeps its place and its current row.
    void setLines(QList<Line> lines);
    // What the rows show may have changed (the comparison installed).
    void refreshLooks();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Line& line(int r) const { return m_lines.at(r); }
    bool isHeading(int r) const { return !m_lines.at(r).entry.has_value(); }
    // An entry's row (worked out on first use); rows of headings are empty.
    const Row& row(int r) const;
    int rowOf(const QUuid& entry) const;
    // Rows worked out since the model was made (tests count them).
    int described() const { return m_described; }

private:
    static QString keyOf(const Line& line);

    QList<Line> m_lines;
    mutable QList<std::optional<Row>> m_rows;
    std::function<bool(const HistoryEntry&)> m_inTrash, m_comparable;
    mutable int m_described = 0;
};

class HistoryList;

class HistoryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Hit { None, Row, Detail, Compare, PutBack };

    explicit HistoryDelegate(HistoryList* list);
    ~HistoryDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }

    Hit hit(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    QRect partRect(const QRect& rowRect, const QModelIndex& index, Hit part) const;
    QString toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    // The heights of a day's heading (the first one has no gap above) and of an entry.
    int headingHeight(bool first) const;
    int entryHeight() const;

private:
    struct Layout;
    Layout layout(const QRect& rowRect, const HistoryListModel::Row& row) const;
    void paintButton(QPainter* p, const QRect& r, const QString& text, bool hovered, bool pressed) const;

    HistoryList* m_list;
    QPushButton* m_button;  // never shown: gives the buttons' look to the style
};

class HistoryList : public PartsListView {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const HistoryEntry&)> putBack, compare;
    };

    HistoryList(HistoryListModel* model, Actions actions, QWidget* parent = nullptr);

    HistoryListModel* historyModel() const { return m_model; }
    HistoryDelegate* delegate() const { return m_delegate; }
    QRect partRect(int row, HistoryDelegate::Hit part) const;
    void press(int row, HistoryDelegate::Hit part);
    // The current row's buttons as a menu (keyboard, right click).
    void fillMenu(QMenu& menu, int row);

    HistoryDelegate::Hit hoverPart() const { return HistoryDelegate::Hit(hoverPartNumber()); }
    HistoryDelegate::Hit pressedPart() const { return HistoryDelegate::Hit(pressedPartNumber()); }

    // A few rows: the list takes what the parts above it leave, so the
    // window never needs a scroll bar of its own beside the list's.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    int partAt(const QModelIndex& index, const QPoint& pos) const override;
    void pressPart(int row, int part) override { press(row, HistoryDelegate::Hit(part)); }
    void openRowMenu(int row, const QPoint& globalPos) override { showMenu(row, globalPos); }
    // The first entry, below the first day's heading.
    int firstKeyboardRow() const override { return m_model->rowCount() > 1 ? 1 : 0; }
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMenu(int row, const QPoint& globalPos);

    HistoryListModel* m_model;
    HistoryDelegate* m_delegate;
    Actions m_actions;
};

}  // namespace korvane
