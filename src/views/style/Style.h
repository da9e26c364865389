// How a button looks, stored as properties on the widget that KorvaneStyle
// reads when it paints: its role (primary, secondary, …), the hue of a
// primary or link button, and its size.
#pragma once

#include "views/style/Theme.h"

class QAbstractButton;
class QWidget;

namespace korvane::Style {

enum class Role { Primary, Secondary, Destructive, Link, Borderless };
enum class Size { Small, Regular, Large };

// hue: accent, green, orange or red; a primary button fills with the hue's
// fill token, a link uses the hue itself.
void setRole(QAbstractButton* button, Role role, Token hue = Token::accent);
void setSize(QAbstractButton* button, Size size);

Role role(const QWidget* widget);
Size size(const QWidget* widget);
Token hue(const QWidget* widget);

// The solid fill that goes with a hue (accent → accentFill, red → redFill).
Token fillOf(Token hue);
// The height of a control size in px (before Theme::scaled).
int height(Size size);

// True when top-level windows can have see-through pixels (a compositor
// runs); popovers then draw their own outline, else they use a mask.
bool canTranslucent();

}  // namespace korvane::Style
