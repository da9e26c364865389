#pragma once
// Paints the rows of the "Worth a Look" list (BigListModel) from one layout
// per row, which also answers clicks (`hit`), anchors (`partRect`) and
// tooltips: the tick (disabled while a running task uses the item), icon,
// name, the advisor's verdict mark, size, kind and age (orange past a year),
// the AI's leftover reason, the cloud state, and "What is this?", "Show",
// "Show in Folder", "Always keep"; tinted while its node is the shared
// hovered node. Heights come from kept text heights. Main thread only.
#include "views/style/PaintedText.h"

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace korvane {

class AppState;
class BigListModel;

class BigRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Hit { None, Row, Tick, Verdict, Explain, Show, Folder, Keep };

    BigRowDelegate(AppState& app, BigListModel* model, QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    Hit hit(const QRect& rowRect, int row, const QPoint& pos) const;
    QRect partRect(const QRect& rowRect, int row, Hit part) const;
    QString toolTipAt(const QRect& rowRect, int row, const QPoint& pos) const;
    // The verdict mark a row shows now, empty for none (tests, screenshots).
    QString verdictSymbol(int row) const;
    // Whether the row's tick can be used (no running task uses the item).
    bool tickEnabled(int row) const;
    // The texts a row shows, top to bottom (tests).
    QStringList texts(int row) const;

    void setPointer(int row, Hit part);
    // Reads the fonts again (the text size may have changed); done before
    // each layout of the list, never per row.
    void refreshFonts();

    static constexpr int kMargin = 10;  // around the rows
    static constexpr int kGap = 2;      // between rows

private:
    struct Layout;
    Layout layout(const QRect& rowRect, int row) const;
    int contentHeight(int row, int width) const;

    int m_nameH = 0, m_captionH = 0, m_linkH = 0;
    mutable PaintedText::WrapCache m_leftoverWrap;
    AppState& m_app;
    BigListModel* m_model;
    QAbstractItemView* m_view;
    int m_pointerRow = -1;
    Hit m_pointerPart = Hit::None;
};

}  // namespace korvane
