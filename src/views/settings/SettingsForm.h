#pragma once
// The pieces every settings tab is laid out with: a form (labels on the
// left, controls on the right, wrapping notes across both) on the window
// background with the tabs' margins, and the section captions and small
// notes between its rows. Main thread only.
#include "views/style/Label.h"

class QFormLayout;
class QWidget;

namespace korvane::SettingsForm {

// A form filling `page`, with the tabs' margins and spacing.
QFormLayout* make(QWidget* page);
// A section's caption: callout semibold in the secondary colour, set apart
// from the rows above it (except the first).
Label* caption(const QString& text, QWidget* parent, bool first = false);
// A note under a row: caption size, secondary colour, wrapping.
Label* note(const QString& text, QWidget* parent);

}  // namespace korvane::SettingsForm
