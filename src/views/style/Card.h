// A rounded surface that groups content: Plain (raised fill, line outline),
// Tinted (a hue's weak fill and line outline) or Subtle (a faint ink fill).
// Padding is the frame's contentsMargins (16 unless set), so a layout set
// on a card should have zero margins of its own.
#pragma once

#include "views/style/Theme.h"

#include <QFrame>

namespace korvane {

class Card : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Plain, Tinted, Subtle };

    explicit Card(QWidget* parent = nullptr);

    void setPlain();
    void setTinted(Token hue);
    void setSubtle();
    // Disk cards use the large radius.
    void setLarge(bool large);

    Kind kind() const { return m_kind; }
    Token hue() const { return m_hue; }
    int radius() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Kind m_kind = Kind::Plain;
    Token m_hue = Token::accent;
    bool m_large = false;
};

}  // namespace korvane
