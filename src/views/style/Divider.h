#pragma once
// The one-pixel line between a panel's parts, in the theme's line colour.
// Main thread.
class QFrame;
class QWidget;

namespace korvane {

QFrame* hairline(QWidget* parent);

}  // namespace korvane
