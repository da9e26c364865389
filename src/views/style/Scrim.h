// A dimming layer over a window while a sheet is open above it. It follows
// the window's size and swallows clicks meant for what it covers.
#pragma once

#include <QWidget>

namespace korvane {

class Scrim : public QWidget {
    Q_OBJECT
public:
    // Covers `window` (a top-level widget) until deleted or hidden.
    explicit Scrim(QWidget* window);

    // The tour keeps its darker 72 %; 0 means the scheme's own strength.
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal m_opacity = 0;
};

}  // namespace korvane
