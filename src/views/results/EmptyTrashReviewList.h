#pragma once
// The Empty-Trash review's list: one row per item in the Trash, as a Qt item
// view. The model holds the listed items and what each row shows (worked
// out once per change of its item); the delegate paints a row and answers
// clicks and tooltips from one layout; only the rows in view are painted, and
// the scroll bar covers the whole list from the first paint.
//
// A row: the tick, the item's icon, its name with the check's mark (or
// "Safe" for a shrunk original), the shrunk original's line, the check's
// note, "From … · in the Trash since …", the size, "Compare" (shrunk
// originals that can be shown), "Put back" and the "…" menu ("Show in
// Folder", "Delete for Good…"). Keyboard: Space ticks the current row, the
// menu key (or Shift+F10) opens all of its actions. Main thread only.
#include "model/trash/HistoryEntry.h"
#include "model/trash/TrashItem.h"
#include "views/results/EmptyTrashReviewRules.h"
#include "views/style/PartsListView.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QPushButton;

namespace korvane {

// What one row shows beside the item itself (the review works it out).
struct TrashRowLook {
    std::optional<TrashCheck> check;
    std::optional<HistoryEntry> shrunk;  // the entry of a shrunk original
    QString target;                      // where put back sends it
    bool unknownOrigin = false;
    bool compare = false;
};

class TrashReviewModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Everything a row paints, as text.
    struct Row {
        TrashItem item;
        QString path, name, size, folder, since, target, smaller;
        std::optional<TrashCheck> check;
        bool shrunk = false, unknownOrigin = false, compare = false;
        std::optional<HistoryEntry> shrunkEntry;
        // Widths that don't change with the list's (for the row heights):
        // the size, the origin line whole and its words without the folder.
        int sizeW = 0, fromW = 0, wordsW = 0;
        // The delegate's height for a width, kept until the row changes.
        mutable int hintWidth = -1, hintHeight = 0;
    };

    // `look` works out a row's extras; `ticked` reads the person's tick;
    // `tick` changes it (it may ask for the name first).
    TrashReviewModel(std::function<TrashRowLook(const TrashItem&)> look, std::function<bool(const TrashItem&)> ticked,
                     std::function<void(const TrashItem&, bool)> tick, QObject* parent = nullptr);

    // The listed items in list order. Rows are kept by their item's path:
    // what stays keeps its place in view (and the current row), what left goes.
    void setItems(const QList<TrashItem>& listed);
    // What the rows show may have changed (a check result, the history, the
    // comparison installed): rows are worked out again as they are painted.
    void refreshLooks();
    // The ticks changed: the boxes repaint.
    void refreshTicks();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Row& row(int r) const;
    const TrashItem& item(int r) const { return m_items.at(r); }
    int rowOf(const QString& path) const;
    // Rows worked out since the model was made (tests count them).
    int described() const { return m_described; }

private:
    // The rows worked out so far take their extras again; true when a
    // row's height may have changed.
    bool relook();
    // The row's widths that don't change with the list's.
    static void measure(Row& row);

    QList<TrashItem> m_items;
    // The rows worked out so far, each on its own: a long list's slots stay
    // small until its rows are painted.
    mutable std::vector<std::unique_ptr<Row>> m_rows;
    QHash<QString, int> m_byPath;
    std::function<TrashRowLook(const TrashItem&)> m_look;
    std::function<bool(const TrashItem&)> m_ticked;
    std::function<void(const TrashItem&, bool)> m_tick;
    mutable int m_described = 0;
};

class TrashReviewList;

class TrashReviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Hit { None, Row, Tick, Name, From, Compare, PutBack, More };

    explicit TrashReviewDelegate(TrashReviewList* list);
    ~TrashReviewDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Clicks and keys are the list's: nothing is edited in place.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }

    Hit hit(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    QRect partRect(const QRect& rowRect, const QModelIndex& index, Hit part) const;
    QString toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    // No row is lower than this: its first line and the padding.
    int leastHeight() const;

private:
    struct Layout;
    Layout layout(const QRect& rowRect, const TrashReviewModel::Row& row) const;
    // The text column's width in a row `width` wide.
    int columnWidth(const TrashReviewModel::Row& row, int width) const;
    QSize buttonSize(bool compare) const;
    int heightFor(const TrashReviewModel::Row& row, int width) const;
    void paintButton(QPainter* p, const QRect& r, const QString& text, const QIcon& icon, bool borderless,
                     bool hovered, bool pressed, bool enabled) const;

    TrashReviewList* m_list;
    QPushButton* m_secondary;   // never shown: gives the buttons' look to the style
    QPushButton* m_borderless;
    mutable QSize m_putBackSize, m_compareSize;  // worked out once
};

class TrashReviewList : public PartsListView {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const TrashItem&, bool)> tick;
        std::function<void(const TrashItem&)> putBack, deleteOne;
        std::function<void(const HistoryEntry&)> compare;
        std::function<void(const QString& path)> reveal;
        // True while deleting waits for a running clean.
        std::function<bool()> cleaning;
    };

    TrashReviewList(TrashReviewModel* model, Actions actions, QWidget* parent = nullptr);

    TrashReviewModel* reviewModel() const { return m_model; }
    TrashReviewDelegate* delegate() const { return m_delegate; }
    // Where a part of a row is (viewport coordinates; empty when not shown).
    QRect partRect(int row, TrashReviewDelegate::Hit part) const;
    // Does what a click on that part of the row does.
    void press(int row, TrashReviewDelegate::Hit part);
    // The row's actions: from its "…" button (`all` false: show in folder
    // and delete for good) or from the keyboard and a right click (all).
    void fillMenu(QMenu& menu, int row, bool all);
    // The menu the "…" button opened last (while it is open).
    QMenu* openMenu() const { return m_menu; }

    // The part under the mouse and the one pressed, for the painting.
    TrashReviewDelegate::Hit hoverPart() const { return TrashReviewDelegate::Hit(hoverPartNumber()); }
    TrashReviewDelegate::Hit pressedPart() const { return TrashReviewDelegate::Hit(pressedPartNumber()); }

    // The height the rows want: theirs, at least 260 and at most 420.
    int wantedHeight() const;
    // 260: the sheet gives the list the rest of what it wants where the
    // window leaves room (EmptyTrashReview::sizeHint), so the sheet itself
    // never scrolls beside the list.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    int partAt(const QModelIndex& index, const QPoint& pos) const override;
    void pressPart(int row, int part) override { press(row, TrashReviewDelegate::Hit(part)); }
    void showEvent(QShowEvent* event) override;
    void openRowMenu(int row, const QPoint& globalPos) override { showMenu(row, globalPos, true); }
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMenu(int row, const QPoint& globalPos, bool all);
    // Shows the scroll bar from the start where the rows surely overflow.
    void fitScrollBar();

    TrashReviewModel* m_model;
    TrashReviewDelegate* m_delegate;
    Actions m_actions;
    QMenu* m_menu = nullptr;
};

}  // namespace korvane
