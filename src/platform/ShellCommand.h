#pragma once
// Runs one command line for an add-on the person allowed: through zsh as a
// login shell where it exists (the person's login shell otherwise, /bin/sh
// last), in a process group of its own so that stopping ends everything it
// started. Output and errors share one pipe; the first `cap` bytes are kept
// and the rest is drained, so a chatty command never blocks on a full pipe.
// Thread: any (blocking); `cancelled` is polled while the command runs and,
// once true, the whole group is killed.
#include <QByteArray>
#include <QString>
#include <functional>

namespace korvane::platform {

struct ShellResult {
    bool started = false;
    QString error;      // why it did not start
    QByteArray output;  // at most cap bytes
    int code = 0;       // exit status; 128 + signal when a signal ended it
    bool killed = false;
};

// The shell and its arguments for `command` ("/bin/zsh", {"-lc", command}, …).
QStringList shellCommandLine(const QString& command);

ShellResult runShellCommand(const QString& command, qsizetype cap, const std::function<bool()>& cancelled);

}  // namespace korvane::platform
