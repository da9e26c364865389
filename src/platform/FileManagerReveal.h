#pragma once
// Shows one file selected in the desktop's file manager. Asks the
// file-manager service ("org.freedesktop.FileManager1" ShowItems) first;
// when no such service answers, opens the folder that holds the item.
// The item itself is never opened (that could run it).
#include <QString>

namespace korvane::FileManagerReveal {

// Returns whether either way was accepted.
bool show(const QString& path);

}  // namespace korvane::FileManagerReveal
