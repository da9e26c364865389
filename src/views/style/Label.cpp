#include "views/style/Label.h"

namespace korvane {

Label::Label(const QString& text, TextStyle style, Token token, QWidget* parent) : QLabel(text, parent), m_token(token)
{
    setFont(Theme::font(style));
    recolor();
    connect(Theme::instance(), &Theme::schemeChanged, this, [this] { recolor(); });
}

void Label::setTextStyle(TextStyle style, int weight)
{
    setFont(Theme::font(style, weight));
}

void Label::setToken(Token token)
{
    m_token = token;
    recolor();
}

void Label::recolor()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Theme::color(m_token));
    pal.setColor(QPalette::Text, Theme::color(m_token));
    setPalette(pal);
}

}  // namespace korvane
