#include "platform/TerminalLauncher.h"

#include <QProcess>
#include <QStandardPaths>

namespace korvane::platform {

QStringList terminalCommand(const QString& script)
{
    const struct {
        const char* program;
        const char* flag;  // before the script; none for xdg-terminal-exec
    } terminals[] = {
        {"xdg-terminal-exec", nullptr}, {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"},
        {"konsole", "-e"},              {"xterm", "-e"},
    };
    for (const auto& t : terminals) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(t.program));
        if (found.isEmpty())
            continue;
        QStringList command{found};
        if (t.flag)
            command << QLatin1String(t.flag);
        command << script;
        return command;
    }
    return {};
}

bool openInTerminal(const QString& script)
{
    QStringList command = terminalCommand(script);
    if (command.isEmpty())
        return false;
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command);
}

}  // namespace korvane::platform
