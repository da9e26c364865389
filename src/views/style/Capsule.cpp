/*
 * Paints a pill-shaped button by hand and sizes it from font metrics. sizeHint() and paintEvent()
 * walk the same parts from left to right (symbol, text, trailing text, chevron) with the same
 * gaps, so a change to one needs the same change in the other. The setters only store state and
 * then ask for a new layout, a repaint or both; all drawing happens in paintEvent().
 */
#include "views/style/Capsule.h"

#include "views/style/Icons.h"
#include "views/style/Paint.h"

#include <QPainter>

namespace korvane {

namespace {
constexpr int kCapsulePadX = 10;
constexpr int kPadY = 4;
constexpr int kCapsuleSpacing = 6;
constexpr qreal kTrailingOpacity = 0.7;
}  // namespace

Capsule::Capsule(QWidget* parent) : QAbstractButton(parent)
{
    setFont(Theme::font(TextStyle::callout, QFont::Medium));
    // Tab reaches the capsule but a click does not focus it, so clicking leaves no focus ring
    // behind.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint on enter and leave, which the underMouse() fill depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Capsule::Capsule(const QString& text, Token hue, QWidget* parent) : Capsule(parent)
{
    setText(text);
    m_hue = hue;
}

void Capsule::setHue(Token hue)
{
    m_hue = hue;
    // A hue changes no widths, so unlike the other setters this one skips updateGeometry().
    update();
}

void Capsule::setSymbol(const QString& name)
{
    m_symbol = name;
    updateGeometry();
    update();
}

void Capsule::setTrailing(const QString& text, Token hue)
{
    m_trailing = text;
    m_trailingHue = hue;
    updateGeometry();
    update();
}

void Capsule::setChevron(bool shown)
{
    m_chevron = shown;
    updateGeometry();
    update();
}

QFont Capsule::trailingFont() const
{
    return Theme::font(TextStyle::caption2);
}

QSize Capsule::sizeHint() const
{
    const QFontMetrics fm(font());
    const QFontMetrics tfm(trailingFont());
    // Must match iconPx in paintEvent(). With a text height of 18 and a text width of 50, the icon
    // is 16, the plain capsule is 70 by 26, and a symbol makes it 92 wide.
    const int iconPx = fm.height() - 2;
    int w = kCapsulePadX * 2 + fm.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        w += iconPx + kCapsuleSpacing;
    if (!m_trailing.isEmpty())
        w += kCapsuleSpacing + tfm.horizontalAdvance(m_trailing);
    if (m_chevron)
        w += kCapsuleSpacing + tfm.height() / 2 + 2;
    return QSize(w, fm.height() + kPadY * 2);
}

void Capsule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal radius = r.height() / 2;
    QColor fill = Theme::tint(m_hue, TintLevel::Chip);
    // Pressed wins over hover, and a disabled capsule shows neither. The cap keeps the alpha
    // within the 0 to 1 that setAlphaF() accepts.
    if (isEnabled() && isDown())
        fill.setAlphaF(std::min<float>(1.f, fill.alphaF() + 0.12f));
    else if (isEnabled() && underMouse())
        fill.setAlphaF(std::min<float>(1.f, fill.alphaF() + 0.06f));
    Paint::roundedRect(&p, r, radius, fill);

    const QColor ink = isEnabled() ? Theme::color(m_hue) : Theme::color(Token::text3);
    const QFontMetrics fm(font());
    const int iconPx = fm.height() - 2;
    qreal x = kCapsulePadX;
    if (!m_symbol.isEmpty()) {
        const QPixmap pm = Icons::pixmap(m_symbol, iconPx, ink, devicePixelRatioF());
        p.drawPixmap(QPointF(x, (r.height() - iconPx) / 2.0), pm);
        x += iconPx + kCapsuleSpacing;
    }
    p.setFont(font());
    p.setPen(ink);
    const int textW = fm.horizontalAdvance(text());
    // The extra pixel keeps rounding from clipping the last glyph; x advances by the measured
    // width alone, so the layout still agrees with sizeHint().
    p.drawText(QRectF(x, 0, textW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textW;

    if (!m_trailing.isEmpty() || m_chevron) {
        QColor second = isEnabled() ? Theme::color(m_trailingHue) : Theme::color(Token::text3);
        // Scales the alpha the colour already has, whereas the chevron below takes the capsule's
        // own ink and has its alpha set outright.
        second.setAlphaF(float(second.alphaF() * kTrailingOpacity));
        const QFont tf = trailingFont();
        const QFontMetrics tfm(tf);
        if (!m_trailing.isEmpty()) {
            x += kCapsuleSpacing;
            p.setFont(tf);
            p.setPen(second);
            const int tw = tfm.horizontalAdvance(m_trailing);
            p.drawText(QRectF(x, 0, tw + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, m_trailing);
            x += tw;
        }
        if (m_chevron) {
            x += kCapsuleSpacing;
            const qreal s = tfm.height() / 2.0;
            QColor c = ink;
            c.setAlphaF(float(kTrailingOpacity));
            Paint::chevron(&p, QRectF(x, (r.height() - s) / 2.0, s, s), Paint::Direction::Right, c, 1.5);
        }
    }
    if (hasFocus())
        Paint::focusRing(&p, r, radius, false);
}

}  // namespace korvane
