#pragma once
// The folder choice of "Look at a Folder…" and the start screen's folder
// button: an open-folder dialog ("Scan", "Choose a folder to analyze", in the
// home folder); the chosen folder is scanned, a cancel does nothing.
class QWidget;

namespace korvane {

class AppState;

// Modal; `parent` null means the active window.
void pickFolder(AppState& state, QWidget* parent = nullptr);

}  // namespace korvane
