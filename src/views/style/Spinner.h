// A small activity indicator: a quarter arc over a faint ring in the
// secondary text colour, one turn a second, still while hidden.
#pragma once

#include <QWidget>

class QVariantAnimation;

namespace korvane {

class Spinner : public QWidget {
    Q_OBJECT
public:
    // 16 px (default) or 12 px.
    explicit Spinner(int px = 16, QWidget* parent = nullptr);

    bool isSpinning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_px;
    qreal m_angle = 0;
    QVariantAnimation* m_turn = nullptr;
};

}  // namespace korvane
