#pragma once
// A measuring aid for the window's start (bench/window-start.sh): with the
// environment variable KORVANE_MARK_FIRST_PAINT set to 1, the main window's
// first paint prints one line to standard error,
//   korvane: first paint 412.3 ms after start (boot clock 123456789 ns)
// and nothing else changes. Unset, nothing is installed.
class QWidget;

namespace korvane {

// Read once, when the window is about to show. Main thread only.
void markFirstPaintIfAsked(QWidget& window);

}  // namespace korvane
