#pragma once
// Running a script in a terminal window of the person's desktop, or opening
// one in a folder, detached from Korvane. The first terminal found on PATH
// is used, in this order: xdg-terminal-exec, x-terminal-emulator,
// gnome-terminal, konsole, xterm. A script is given as one argument (never
// through a shell): xdg-terminal-exec S, x-terminal-emulator -e S,
// gnome-terminal -- S, konsole -e S, xterm -e S. Some terminals split an
// "-e" argument at blanks, so the script's path should hold none. A folder
// is the terminal's working directory (also named to the two that would
// otherwise start in their own), and nothing is typed or run in it.
#include <QString>
#include <QStringList>

namespace korvane::platform {

// The program and arguments that would open `script`; empty when no
// terminal is installed.
QStringList terminalCommand(const QString& script);
// Starts it detached; false when there is no terminal or it did not start.
bool openInTerminal(const QString& script);

struct TerminalStart {
    QString program;  // empty when no terminal is installed
    QStringList arguments;
    QString workingDirectory;
};
// The terminal that would open in `folder`.
TerminalStart terminalIn(const QString& folder);
// Starts it detached; false when there is no terminal or it did not start.
bool openTerminalIn(const QString& folder);

}  // namespace korvane::platform
