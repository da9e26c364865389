#pragma once
// A long list whose rows have parts (a tick, buttons, a name) that its
// delegate paints and hit-tests from one layout. The list keeps the part the
// pointer is over and the one pressed (the delegate paints them); a click is
// a left press and release on the same part of the same row; the menu key,
// Shift+F10 or a right click opens the row's menu; reached with the
// keyboard, its current row shows the focus ring (the "keyboardFocus"
// property, which the delegate reads). Rows of their own heights, only
// those in view painted, the whole list in the scroll range from the first
// paint. Nothing is selected or edited in place.
//
// A subclass answers which part is where (`partAt`, the delegate's hit as
// a number, 0 for none), does what a part does (`pressPart`) and opens a
// row's menu (`openRowMenu`); it handles the mouse's moves and presses and
// the keys of its own, with `setHover`, `notePress` and `menuKey`.
// Main thread only.
#include <QListView>

namespace korvane {

class PartsListView : public QListView {
    Q_OBJECT
public:
    explicit PartsListView(QWidget* parent = nullptr);

    // The row under the mouse (-1 for none).
    int hoverRow() const { return m_hoverRow; }

protected:
    virtual int partAt(const QModelIndex& index, const QPoint& pos) const = 0;
    virtual void pressPart(int row, int part) = 0;
    virtual void openRowMenu(int row, const QPoint& globalPos) = 0;
    // The row a list reached with the keyboard makes current when none is.
    virtual int firstKeyboardRow() const { return 0; }

    int hoverPartNumber() const { return m_hoverPart; }
    int pressedPartNumber() const { return m_pressedPart; }
    // The pointer over `part` of `row` (-1: over none): both repainted.
    void setHover(int row, int part);
    void leaveEvent(QEvent* event) override;
    // A left press on `part` of `row`: painted pressed until the release,
    // a click when released over the same part.
    void notePress(int row, int part);
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void updateRow(int row);
    // Opens the current row's menu for the menu key or Shift+F10; true when it did.
    bool menuKey(const QKeyEvent* event);
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int m_hoverRow = -1, m_hoverPart = 0;
    int m_pressedRow = -1, m_pressedPart = 0;
};

}  // namespace korvane
