// A QLabel in one of the type styles and a text colour token, recoloured when
// the scheme changes. Views use it instead of setting label palettes.
#pragma once

#include "views/style/Theme.h"

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <array>
#include <functional>
#include <optional>

namespace korvane {

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& text = QString(), TextStyle style = TextStyle::body, Token token = Token::text,
                   QWidget* parent = nullptr);

    void setTextStyle(TextStyle style, int weight = -1);
    void setToken(Token token);
    Token token() const { return m_token; }

    // QLabel lays its text out afresh for every height asked, and a layout
    // asks a wrapping label the same few widths many times (the start
    // screen's check-up text sixteen times for three widths). The answers are
    // kept while everything they depend on stays the same.
    int heightForWidth(int width) const override;
    // QLabel works out a label's two size hints from three layouts of its
    // text (at no width, at its widest and at any width), which for plain
    // text on one line or on lines of its own give one and the same size:
    // such a label lays its text out once, and keeps that while everything
    // it depends on stays the same. Any other label answers as QLabel does.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void recolor();

    // What a height depends on besides the width.
    struct HeightInputs {
        QString text;
        QFont font;
        Qt::TextFormat format = Qt::AutoText;
        Qt::Alignment alignment;
        bool wordWrap = false;
        int margin = 0;
        int indent = 0;
        int dpi = 0;
        QMargins contents;  // a frame's width too
        QSize minimum;
        bool buddy = false;  // shows "&" as a shortcut
        bool operator==(const HeightInputs&) const = default;
    };
    HeightInputs heightInputs() const;

    Token m_token;
    mutable HeightInputs m_heightInputs;
    mutable std::array<std::pair<int, int>, 4> m_heights{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};  // {width, height}; -1: none
    mutable size_t m_nextHeight = 0;
    // The size of plain text that doesn't wrap; none for any other label.
    std::optional<QSize> plainSize() const;
    mutable HeightInputs m_sizeInputs;
    mutable QSize m_size;  // invalid: none kept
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
