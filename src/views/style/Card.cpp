#include "views/style/Card.h"

#include "views/style/Paint.h"

#include <QEvent>
#include <QPainter>

namespace korvane {

Card::Card(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(Space::s16, Space::s16, Space::s16, Space::s16);
}

void Card::setPlain()
{
    m_kind = Kind::Plain;
    update();
}

void Card::setTinted(Token hue)
{
    m_kind = Kind::Tinted;
    m_hue = hue;
    update();
}

void Card::setSubtle()
{
    m_kind = Kind::Subtle;
    update();
}

void Card::setLarge(bool large)
{
    m_large = large;
    update();
}

int Card::radius() const
{
    return m_large ? Radius::cardLarge : Radius::card;
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = rect();
    switch (m_kind) {
    case Kind::Plain:
        Paint::roundedRect(&p, r, radius(), Theme::color(Token::raised), Theme::color(Token::line));
        break;
    case Kind::Tinted:
        Paint::roundedRect(&p, r, radius(), Theme::tint(m_hue, TintLevel::Weak), Theme::tint(m_hue, TintLevel::Line));
        break;
    case Kind::Subtle:
        Paint::roundedRect(&p, r, radius(), Theme::inkFrame());
        break;
    }
}

}  // namespace korvane

namespace korvane {

bool Card::event(QEvent* event)
{
    // QFrame recomputes its contents margins from its frame width when it is
    // polished, reparented or restyled, and falls back to zero margins while
    // the card is still smaller than its padding (before the first layout):
    // the padding would be lost. It is the card's, so it is kept.
    const QMargins padding = contentsMargins();
    const bool result = QFrame::event(event);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::ParentChange:
    case QEvent::StyleChange:
        if (contentsMargins() != padding)
            setContentsMargins(padding);
        break;
    default:
        break;
    }
    return result;
}

}  // namespace korvane
