// A thin progress line: 6 px, round ends, a faint ink track and a hue fill.
// It stays a QProgressBar so screen readers announce its value. A 0..0 range
// slides a 30 % segment across every 1.2 s while the line is visible.
#pragma once

#include "views/style/Theme.h"

#include <QProgressBar>

class QVariantAnimation;

namespace korvane {

class ProgressLine : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressLine(QWidget* parent = nullptr);

    void setHue(Token hue);
    // Disk fill: the hue turns orange above 0.75 and red above 0.9.
    void setDiskFill(bool diskFill);

    // The hue the fill has at a fraction (pure; for tests and disk cards).
    static Token fillHue(double fraction, bool diskFill, Token hue);
    double fraction() const;
    bool isSliding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAnimation();

    Token m_hue = Token::accent;
    bool m_diskFill = false;
    qreal m_phase = 0;
    QVariantAnimation* m_slide = nullptr;
};

}  // namespace korvane
