#pragma once
// The application's mark: a leaf on an accent tile, drawn at any square size.
// It stands in for the application icon on the start screen and in the
// setup card, so both show the same picture in either scheme.
#include <QWidget>

namespace korvane {

class AppMark : public QWidget {
    Q_OBJECT
public:
    explicit AppMark(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvane
