// The floor for the window's start (bench/window-start.sh): a Qt Widgets
// program that shows one empty window and exits once it has painted,
// printing the same line korvane prints with KORVANE_MARK_FIRST_PAINT=1:
//   korvane: first paint 61.0 ms after start (boot clock 123456789 ns)
// measured the same way (an event filter on the window, the line printed by
// a queued call after the whole first paint). Links Qt Widgets only. The
// window has korvane's default size (1240 x 800): filling and handing a
// window's pixels to the display take time in proportion to its area, which
// is the same work for both and no part of what is compared.
// With --stay it keeps the window open after the line (to count what it has
// loaded).
#include "platform/StartClock.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt window start"));
    window.resize(1240, 800);
    const bool stay = QCoreApplication::arguments().contains(QStringLiteral("--stay"));
    korvane::platform::FirstPaintLine mark([stay](korvane::platform::FirstPaintLine&) {
        if (!stay)
            QCoreApplication::exit(0);
    });
    window.installEventFilter(&mark);
    window.show();
    return app.exec();
}
