// A floating panel pointing at the control that opened it: a rounded
// rectangle joined to a 14 x 7 arrow on the side facing the anchor, filled
// `raised` and outlined `lineStrong`. Esc or a click outside closes it and
// emits closed(). The popover fits its content again whenever the content's
// layout changes (an answer arrives, a section appears), as tall as the
// content up to the maximum height and the screen's room, and scrolls past
// that, with the text narrowed so the scroll bar covers none of it.
#pragma once

#include <QPainterPath>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace korvane {

class Popover : public QWidget {
    Q_OBJECT
public:
    explicit Popover(QWidget* parent = nullptr);

    // Takes ownership of the content.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // The width of the whole popover, fixed so its text wraps the same on
    // every screen (verdict 360, tray 340).
    void setPopoverWidth(int width);
    // Past this height (the content's, without margins) the content scrolls;
    // the screen's room caps it too.
    void setMaximumContentHeight(int height);
    // The area (global) the popover stays within instead of the screen's
    // available area, as if the screen were that size (the gallery's pictures).
    void setKeepWithin(const QRect& area) { m_keepWithin = area; }
    // Whether the content is taller than the popover can show (it scrolls).
    bool scrolls() const { return m_scrolls; }
    // Told, each time the popover sizes itself and before it asks the
    // content's height, the most the content can have (the maximum and the
    // screen's room). Content with a list of its own gives the list less, so
    // its header and footer stay in view and only the list scrolls.
    void setRoomListener(std::function<void(int contentHeight)> listener) { m_roomListener = std::move(listener); }

    // Opens next to `anchor`, on its `edge` side (bottom: below it), flipping
    // to the other side when the screen has no room there.
    void showFor(QWidget* anchor, Qt::Edge edge = Qt::BottomEdge);
    // The same for a rectangle in global coordinates.
    void showAt(const QRect& anchorGlobal, Qt::Edge edge = Qt::BottomEdge);
    // The side the arrow ended up on (the popover's side facing the anchor).
    Qt::Edge arrowEdge() const { return m_arrowEdge; }

    static constexpr int kArrowWidth = 14;
    static constexpr int kArrowHeight = 7;
    static constexpr int kMargin = 16;
    // Between the text and the scroll bar of scrolling content.
    static constexpr int kScrollGap = 4;

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPainterPath shape() const;
    void relayout();
    // Sizes the popover for its content and places it by the anchor.
    void place();
    void placeSoon();
    int contentHeightAt(int width) const;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    int m_width = 360;
    int m_maxContentHeight = 520;
    Qt::Edge m_arrowEdge = Qt::TopEdge;
    int m_arrowOffset = 0;  // along the arrow edge, from the popover's left/top
    QRect m_anchor;          // global; what showAt was given
    QRect m_keepWithin;      // global; empty: the screen's available area
    Qt::Edge m_edge = Qt::BottomEdge;
    bool m_scrolls = false;
    bool m_placeQueued = false;
    std::function<void(int)> m_roomListener;
};

}  // namespace korvane
