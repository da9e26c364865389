// A QLabel in one of the type styles and a text colour token, recoloured when
// the scheme changes. Views use it instead of setting label palettes.
#pragma once

#include "views/style/Theme.h"

#include <QLabel>
#include <functional>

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

// A label whose text is made for the width it has: `fit` gets the font's
// metrics and that width, and runs again whenever the label is resized or
// its font changes.
class FittedLabel : public Label {
    Q_OBJECT
public:
    using Fit = std::function<QString(const QFontMetrics& metrics, int width)>;
    explicit FittedLabel(TextStyle style = TextStyle::body, Token token = Token::text, QWidget* parent = nullptr);

    void setFit(Fit fit);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    Fit m_fit;
};

// A wrapping label held to at most `maxLines` lines at its width: a longer
// text ends its last line with "…" (never a word cut off without a sign) and
// shows whole in the tooltip.
class ClampedLabel : public FittedLabel {
    Q_OBJECT
public:
    ClampedLabel(const QString& text, int maxLines, TextStyle style = TextStyle::body, Token token = Token::text,
                 QWidget* parent = nullptr);

    // Replaces the text (use this, not QLabel::setText).
    void setText(const QString& text);
    QString fullText() const { return m_full; }
    // `text` as it shows in `width` pixels of `font`: whole when it wraps to
    // `maxLines` lines or fewer, else its first lines and a last line that
    // ends in "…".
    static QString clamp(const QString& text, const QFont& font, int width, int maxLines);

private:
    QString m_full;
    int m_maxLines;
};

}  // namespace korvane
