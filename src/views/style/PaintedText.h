#pragma once
// Text for rows that paint themselves (item views with a delegate): the
// height of a wrapped text, kept per text for a font and a width so a list
// of thousands of rows lays out in hash look-ups after its first pass;
// wrapped text cut after a number of lines; one-line text cut to fit; and
// the link-style words rows put under their text. Main thread only.
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;

namespace korvane::PaintedText {

// The heights of texts wrapped in one font at one width, kept per text:
// a delegate keeps one per font it wraps, so a list of thousands of rows
// lays out in a hash look-up per row after its first pass.
class WrapCache {
public:
    // A new font (or the same): kept heights go when it differs.
    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    // The height of `text` wrapped at `width`, at most `maxLines` lines
    // (0: all of them). Empty text: 0.
    int height(const QString& text, int width, int maxLines = 0);

private:
    QFont m_font;
    std::optional<QFontMetrics> m_fm;
    int m_width = -1;
    QHash<QString, int> m_heights;
};

// Draws `text` wrapped in `rect` (as tall as WrapCache::height gave):
// lines beyond the rectangle are cut.
void drawWrapped(QPainter* p, const QRect& rect, const QFont& font, const QColor& color, const QString& text);
// One line, cut in the middle (…) to fit `rect`, vertically centred.
void drawLine(QPainter* p, const QRect& rect, const QFont& font, const QColor& color, const QString& text,
              Qt::TextElideMode elide = Qt::ElideRight, int align = Qt::AlignLeft);
// The width a link's words take.
int linkWidth(const QString& text, const QFont& font);
// A link: the words in `color`, underlined while the pointer is on it.
void drawLink(QPainter* p, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
              bool hovered);
}  // namespace korvane::PaintedText
