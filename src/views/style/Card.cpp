#include "views/style/Card.h"

#include "views/style/Paint.h"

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
