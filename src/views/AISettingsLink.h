#pragma once
// The link that takes a person from a failed AI request to the settings
// window's AI tab, where what fixes it (a connection, a key) is chosen.
#include <QPushButton>

namespace korvane {

// A link-styled button named "aiSettings"; small unless told otherwise.
QPushButton* aiSettingsLink(QWidget* parent, bool small = true);

// Opens the settings window on its AI tab.
void openAISettings();

}  // namespace korvane
