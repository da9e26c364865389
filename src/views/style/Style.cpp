#include "views/style/Style.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace korvane::Style {

namespace {
constexpr const char* kRole = "korvaneRole";
constexpr const char* kHue = "korvaneHue";
constexpr const char* kSize = "korvaneSize";

void refresh(QAbstractButton* button)
{
    // Buttons cache their size hint; a style change event drops it, along
    // with the layout margins the style reserves for the focus ring.
    QEvent styleChange(QEvent::StyleChange);
    QCoreApplication::sendEvent(button, &styleChange);
    button->updateGeometry();
    button->update();
}
}  // namespace

void setRole(QAbstractButton* button, Role role, Token hue)
{
    button->setProperty(kRole, int(role));
    button->setProperty(kHue, int(hue));
    button->setAttribute(Qt::WA_Hover);
    if (role == Role::Link)
        button->setCursor(Qt::PointingHandCursor);
    refresh(button);
}

void setSize(QAbstractButton* button, Size size)
{
    button->setProperty(kSize, int(size));
    button->setFont(Theme::font(size == Size::Small ? TextStyle::callout : TextStyle::body));
    refresh(button);
}

Role role(const QWidget* widget)
{
    const QVariant v = widget ? widget->property(kRole) : QVariant();
    return v.isValid() ? Role(v.toInt()) : Role::Secondary;
}

Size size(const QWidget* widget)
{
    const QVariant v = widget ? widget->property(kSize) : QVariant();
    return v.isValid() ? Size(v.toInt()) : Size::Regular;
}

Token hue(const QWidget* widget)
{
    const QVariant v = widget ? widget->property(kHue) : QVariant();
    return v.isValid() ? Token(v.toInt()) : Token::accent;
}

Token fillOf(Token hue)
{
    switch (hue) {
    case Token::accent: return Token::accentFill;
    case Token::green: return Token::greenFill;
    case Token::orange: return Token::orangeFill;
    case Token::red: return Token::redFill;
    default: return hue;
    }
}

int height(Size size)
{
    switch (size) {
    case Size::Small: return Height::small;
    case Size::Large: return Height::large;
    case Size::Regular: break;
    }
    return Height::regular;
}

bool canTranslucent()
{
    // Qt 6.4 does not say whether a compositor runs. Wayland always
    // composites; under X11 a desktop session nearly always does, a bare
    // server (xvfb) never; the offscreen platform keeps alpha in its grabs.
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen"))
        return true;
    if (platform == QLatin1String("xcb"))
        return !qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP");
    return false;
}

}  // namespace korvane::Style
