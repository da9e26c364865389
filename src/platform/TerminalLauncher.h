#pragma once
// Running a script in a terminal window of the person's desktop, detached
// from Korvane. The first terminal found on PATH is used, each given the
// script as one argument (never through a shell): xdg-terminal-exec S,
// x-terminal-emulator -e S, gnome-terminal -- S, konsole -e S, xterm -e S.
// Some terminals split an "-e" argument at blanks, so the script's path
// should hold none.
#include <QString>
#include <QStringList>

namespace korvane::platform {

// The program and arguments that would open `script`; empty when no
// terminal is installed.
QStringList terminalCommand(const QString& script);
// Starts it detached; false when there is no terminal or it did not start.
bool openInTerminal(const QString& script);

}  // namespace korvane::platform
