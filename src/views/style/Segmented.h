// A segmented control: a track of equal segments (symbol and/or text, with an
// optional green second line) and a raised thumb under the selected one.
// ←/→ move the selection; screen readers see a page tab list.
#pragma once

#include "views/style/Theme.h"

#include <QWidget>

class QVariantAnimation;

namespace korvane {

class Segmented : public QWidget {
    Q_OBJECT
public:
    explicit Segmented(QWidget* parent = nullptr);

    int addSegment(const QString& text, const QString& symbol = QString(), const QString& secondLine = QString());
    void setSecondLine(int index, const QString& text);
    // For live figures in the titles.
    void setSegmentText(int index, const QString& text);
    // Replaces every segment (text only) and selects `current` without
    // animating or signalling.
    void setSegments(const QStringList& texts, int current);
    void setSegmentToolTip(int index, const QString& tip);

    int count() const { return int(m_segments.size()); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QString segmentText(int index) const;
    QRect segmentRect(int index) const;

    // Whether all segments fit at their natural width in `width` px; when
    // they don't, the caller shows a combo box instead.
    bool fits(int width) const;
    // Whether the focus ring shows: focused by Tab or keys, not by a click.
    bool showsFocusRing() const;

    // Segments as wide as their content (the room left over shared out
    // evenly) instead of all as wide as the widest: for many segments of
    // very different lengths. Off by default.
    void setFitContent(bool fit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Segment {
        QString text;
        QString symbol;
        QString secondLine;
        QString toolTip;
    };
    int naturalSegmentWidth(int index) const;
    bool hasSecondLines() const;
    int indexAt(const QPoint& pos) const;
    QRectF trackRect() const;
    // The left edge of each segment inside the track, and the right edge of the last.
    std::vector<qreal> segmentEdges(const QRectF& inner) const;
    // The cell at a (possibly fractional, while the thumb moves) index.
    QRectF cellAt(const std::vector<qreal>& edges, const QRectF& inner, qreal index) const;

    std::vector<Segment> m_segments;
    int m_current = -1;
    int m_hover = -1;
    bool m_fitContent = false;
    bool m_keyboardFocus = false;  // focus came by Tab or keys, not by a click
    qreal m_thumbPos = 0;  // animated segment index
    QVariantAnimation* m_animation = nullptr;
};

}  // namespace korvane
