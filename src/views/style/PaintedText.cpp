/*
 * Measures and paints text for rows. Wrapped text is measured and drawn with the same word
 * wrapping in an equally tall box, so a height from the cache fits what is drawn later at the same
 * font and width. Only drawWrapped restores the painter; the one-line functions leave their font
 * and pen set on it.
 */
#include "views/style/PaintedText.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace korvane::PaintedText {

void WrapCache::setFont(const QFont& font)
{
    // Without metrics yet, even an equal font must go on to create them.
    if (m_fm && font == m_font)
        return;
    m_font = font;
    m_fm.emplace(font);
    m_heights.clear();
}

int WrapCache::height(const QString& text, int width, int maxLines)
{
    if (text.isEmpty())
        return 0;
    if (!m_fm)
        setFont(m_font);
    // Keeps a tiny or negative width measurable; widths 5 and 12 both count as 20.
    width = std::max(width, 20);
    // Heights are keyed by text alone, so they hold for one width at a time, and switching between
    // two widths empties the cache at each switch.
    if (width != m_width) {
        m_width = width;
        m_heights.clear();
    }
    auto at = m_heights.constFind(text);
    if (at == m_heights.constEnd()) {
        if (m_heights.size() > 50'000)
            m_heights.clear();  // a bound, never reached by one list
        at = m_heights.insert(text, m_fm->boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height());
    }
    const int h = std::max(*at, m_fm->height());
    // The limit is applied after the look-up, so one kept height serves any limit: 80 px at a line
    // spacing of 16 and 3 lines gives 48.
    return maxLines > 0 ? std::min(h, m_fm->lineSpacing() * maxLines) : h;
}

void drawWrapped(QPainter* p, const QRect& rect, const QFont& font, const QColor& color, const QString& text)
{
    if (text.isEmpty() || rect.isEmpty())
        return;
    p->save();
    p->setFont(font);
    p->setPen(color);
    // The text box below is far taller than the rectangle, so this clip is what cuts the extra
    // lines. Intersecting keeps a clip the caller has set.
    p->setClipRect(rect, Qt::IntersectClip);
    p->drawText(QRect(rect.left(), rect.top(), rect.width(), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                text);
    p->restore();
}

void drawLine(QPainter* p, const QRect& rect, const QFont& font, const QColor& color, const QString& text,
              Qt::TextElideMode elide, int align)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    p->setFont(font);
    p->setPen(color);
    const QString shown = QFontMetrics(font).elidedText(text, elide, rect.width());
    p->drawText(rect, Qt::AlignVCenter | align | Qt::TextSingleLine, shown);
}

int linkWidth(const QString& text, const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(text) + 2;
}

void drawLink(QPainter* p, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
              bool hovered)
{
    QFont f = font;
    f.setUnderline(hovered);
    p->setFont(f);
    p->setPen(color);
    p->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}

}  // namespace korvane::PaintedText
