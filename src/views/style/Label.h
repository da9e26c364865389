// A QLabel in one of the type styles and a text colour token, recoloured when
// the scheme changes. Views use it instead of setting label palettes.
#pragma once

#include "views/style/Theme.h"

#include <QLabel>

namespace korvane {

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& text = QString(), TextStyle style = TextStyle::body, Token token = Token::text,
                   QWidget* parent = nullptr);

    void setTextStyle(TextStyle style, int weight = -1);
    void setToken(Token token);
    Token token() const { return m_token; }

private:
    void recolor();

    Token m_token;
};

}  // namespace korvane
