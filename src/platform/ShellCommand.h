#pragma once
// Runs one command line for an add-on the person allowed: through zsh as a
// login shell where it exists (the person's login shell otherwise, when it is
// a real shell; /bin/sh last). Nothing the command starts outlives the run:
// the command runs under a small runner process that adopts every orphaned
// descendant (a child subreaper), so once the command has ended and closed
// its output, or the run is cancelled, the runner ends every process left
// below it, also those that moved to a session or group of their own.
// Output and errors share one pipe; the first `cap` bytes are kept and the
// rest is drained, so a chatty command never blocks on a full pipe.
// Thread: any (blocking); `cancelled` is polled while the command runs and,
// once true, everything below the runner is killed.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvane::platform {

struct ShellResult {
    bool started = false;
    QString error;      // why it did not start
    QByteArray output;  // at most cap bytes
    int code = 0;       // exit status; 128 + signal when a signal ended it
    bool killed = false;
};

// What the shell choice looks at, so a test can stand in for the account.
struct ShellLookup {
    std::function<bool(const QString&)> isExecutable;  // a regular file we may run
    std::function<QString()> loginShell;               // the account's shell, empty when unknown
    std::function<QByteArray()> shellsList;            // the system's list of shells (/etc/shells)
};
// The real account and system.
ShellLookup systemShellLookup();

// The shell and its arguments for `command` ("/bin/zsh", {"-lc", command}, …).
// The login shell counts only when it is listed as a shell and is not one of
// the "no login" stand-ins (nologin, false), which refuse every command.
QStringList shellCommandLine(const QString& command, const ShellLookup& lookup);
QStringList shellCommandLine(const QString& command);

ShellResult runShellCommand(const QString& command, qsizetype cap, const std::function<bool()>& cancelled);

}  // namespace korvane::platform
