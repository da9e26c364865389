#pragma once
// Paints the rows of the file list and the search results from the live
// application state: chart colour, icon, name, verdict, quick buttons while
// the row's node is the shared hovered node (the charts can set it too),
// size and chevron; removed rows struck through with "Put back".
// The same geometry answers clicks (`hit`), so painting and hit areas
// never disagree.
#include <QRect>
#include <QStyledItemDelegate>
#include <memory>

namespace korvane {

class AppState;
class FileNode;
struct ResultsActions;

class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Swatch and Icon are places (partRect), never click targets (hit).
    enum class Hit { None, Row, Verdict, Info, Finder, Trash, TakeOff, PutBack, Swatch, Icon };

    RowDelegate(AppState& state, std::shared_ptr<ResultsActions> actions, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    Hit hit(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    // The tooltip of the row element under `pos` (swatch, icon, verdict,
    // buttons, "Put back", the removed row, the search row); empty for none.
    QString toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Where a part of the row is drawn (for anchoring popovers).
    QRect partRect(const QRect& rowRect, const QModelIndex& index, Hit part) const;
    // The node whose explanation popover is open keeps its buttons.
    void setExplaining(const FileNode* node) { m_explaining = node; }

private:
    struct Layout;
    Layout layout(const QRect& rowRect, const QModelIndex& index) const;
    void paintFile(QPainter* p, const Layout& l, FileNode* node, bool search) const;
    void paintRemoved(QPainter* p, const Layout& l, const QModelIndex& index) const;

    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    const FileNode* m_explaining = nullptr;
};

}  // namespace korvane
