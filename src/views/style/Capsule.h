// A small pill: optional leading symbol, text, optional trailing text in a
// second hue and an optional chevron, on the hue's chip tint. Used for the
// freed badge and verdict labels; clickable like any button.
#pragma once

#include "views/style/Theme.h"

#include <QAbstractButton>

namespace korvane {

class Capsule : public QAbstractButton {
    Q_OBJECT
public:
    explicit Capsule(QWidget* parent = nullptr);
    Capsule(const QString& text, Token hue, QWidget* parent = nullptr);

    void setHue(Token hue);
    void setSymbol(const QString& name);
    void setTrailing(const QString& text, Token hue);
    void setChevron(bool shown);

    Token hue() const { return m_hue; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont trailingFont() const;

    Token m_hue = Token::accent;
    QString m_symbol;
    QString m_trailing;
    Token m_trailingHue = Token::text2;
    bool m_chevron = false;
};

}  // namespace korvane
