#pragma once
// The automation mode's work on windows: parking them off screen, showing
// the main window in a known place, and snapshots of a window (or its sheet,
// or an open popover) as PNG. Main thread.
#include "model/automation/TestMode.h"

class QWidget;

namespace korvane {

TestMode::WindowHooks automationWindowHooks();

namespace automationwindows {
// A top-level Qt::Window or Qt::Dialog without FramelessWindowHint.
bool isTitled(const QWidget* w);
// A window-modal dialog standing on another window.
bool isSheet(const QWidget* w);
// Writes the picture (or, with no window to show, the window list at the
// path + ".txt") for "[title|]absolute path".
void snapshot(const QString& request);
}  // namespace automationwindows

}  // namespace korvane
