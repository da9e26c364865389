#pragma once
// Paints the entries of the Clean Up list (CleanupListModel) from one layout
// per entry, which also answers clicks (`hit`), anchors (`partRect`) and
// tooltips, so what is drawn and what a click reaches never disagree:
//   a suggestion: tick (or hand or lock), icon, title, size, reason, lock
//   note and "Move to Trash with admin password…", "What is this?", "Show",
//   "Always keep"; tinted while its node is the shared hovered node;
//   a kept item: icon, title, its rule line, size and "Show again";
//   a group's head: dot, title, tick-all control and subtitle; a fold's
//   symbol and label; the AI note with "Set up AI…"; the empty message.
// Heights come from kept text heights, so laying out thousands of rows is
// hash look-ups. Main thread only.
#include "views/style/PaintedText.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <initializer_list>

class QAbstractItemView;

namespace korvane {

class AppState;
class CleanupListModel;
struct CleanupEntry;

class CleanupRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Hit { None, Row, Tick, Explain, Show, Keep, Admin, ShowAgain, SelectAll, Fold, SetUpAI };

    CleanupRowDelegate(AppState& app, CleanupListModel* model, QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Clicks are the view's (through `hit`), never the base's check box.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    Hit hit(const QRect& rowRect, int row, const QPoint& pos) const;
    QRect partRect(const QRect& rowRect, int row, Hit part) const;
    QString toolTipAt(const QRect& rowRect, int row, const QPoint& pos) const;

    // Reads the fonts again (the text size may have changed); done before
    // each layout of the list, never per row.
    void refreshFonts();

    // The part under the pointer (a link underlines itself).
    void setPointer(int row, Hit part);
    // A row opening into its group: 0 (closed) to 1 (open), a little past
    // it in the spring; exactly 1 ends it.
    void setOpening(const QString& key, qreal amount);
    int openingRows() const { return int(m_opening.size()); }

    // The room above and below the rows, and beside them.
    static constexpr int kMargin = 16;

private:
    struct Layout;
    Layout layout(const QRect& rowRect, int row) const;
    int contentHeight(const CleanupEntry& e, int width) const;
    int textWidth() const;

    struct Fonts {
        QFont title, size, caption, captionMedium, caption2, captionDigits, headline, callout, body;
        int titleH = 0, captionH = 0, linkH = 0, captionMediumH = 0, caption2H = 0, headlineH = 0;
    };
    Fonts m_f;
    mutable PaintedText::WrapCache m_captionWrap, m_noteHeadWrap, m_noteTextWrap, m_emptyWrap;
    AppState& m_app;
    CleanupListModel* m_model;
    QAbstractItemView* m_view;
    int m_pointerRow = -1;
    Hit m_pointerPart = Hit::None;
    QHash<QString, qreal> m_opening;
};

}  // namespace korvane
