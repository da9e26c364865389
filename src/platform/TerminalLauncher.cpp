/*
 * Picks the first known terminal found on PATH, builds its arguments from a table of flags and
 * starts it detached. terminalCommand() and terminalIn() only work out what would run;
 * openInTerminal() and openTerminalIn() start that result, or return false when it is empty. PATH
 * is searched again on each call, so nothing is cached.
 */
#include "platform/TerminalLauncher.h"

#include <QProcess>
#include <QStandardPaths>
#include <utility>

namespace korvane::platform {

namespace {

// The terminals looked for, in order of preference.
struct KnownTerminal {
    const char* program;
    const char* scriptFlag;  // before the script; none for xdg-terminal-exec
    const char* folderFlag;  // before the folder; none: the working directory says it
    bool folderJoined;       // "--flag=folder" as one argument
};
constexpr KnownTerminal kTerminals[] = {
    {"xdg-terminal-exec", nullptr, nullptr, false},
    {"x-terminal-emulator", "-e", nullptr, false},
    {"gnome-terminal", "--", "--working-directory=", true},
    {"konsole", "-e", "--workdir", false},
    {"xterm", "-e", nullptr, false},
};

// The first known terminal on PATH, with its full path.
std::pair<const KnownTerminal*, QString> installedTerminal()
{
    // The returned pointer refers to the static table, so it stays valid after the call.
    for (const KnownTerminal& t : kTerminals) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(t.program));
        if (!found.isEmpty())
            return {&t, found};
    }
    return {nullptr, QString()};
}

}  // namespace

QStringList terminalCommand(const QString& script)
{
    const auto [t, found] = installedTerminal();
    if (!t)
        return {};
    QStringList command{found};
    // xterm gives {path, "-e", script}; xdg-terminal-exec has no flag and gives {path, script}.
    if (t->scriptFlag)
        command << QLatin1String(t->scriptFlag);
    command << script;
    return command;
}

TerminalStart terminalIn(const QString& folder)
{
    const auto [t, found] = installedTerminal();
    if (!t)
        return {};
    TerminalStart start{found, {}, folder};
    // For /tmp, gnome-terminal gets the single argument --working-directory=/tmp and konsole gets
    // two, --workdir and /tmp. The others get none and rely on the working directory set above.
    if (t->folderFlag && t->folderJoined)
        start.arguments << QLatin1String(t->folderFlag) + folder;
    else if (t->folderFlag)
        start.arguments << QLatin1String(t->folderFlag) << folder;
    return start;
}

bool openTerminalIn(const QString& folder)
{
    const TerminalStart start = terminalIn(folder);
    if (start.program.isEmpty())
        return false;
    return QProcess::startDetached(start.program, start.arguments, start.workingDirectory);
}

bool openInTerminal(const QString& script)
{
    QStringList command = terminalCommand(script);
    if (command.isEmpty())
        return false;
    // The first element is the program's full path; what remains are its arguments.
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command);
}

}  // namespace korvane::platform
