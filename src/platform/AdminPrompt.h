#pragma once
// Runs one shell command line as the administrator behind the desktop's own
// password prompt (polkit's pkexec), one prompt per call. The command goes to
// /bin/sh as a single argument, so it needs no quoting beyond its own.
//
// Tests replace the prompt with a stand-in program that receives the same
// arguments ("/bin/sh", "-c", command) and may run them or exit as pkexec
// does when the person dismisses the prompt (status 126).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvane::platform {

struct AdminPromptRun {
    bool started = false;   // false: the prompt program could not be started
    QString startError;     // why, when not started
    bool dismissed = false; // the person dismissed the password prompt
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Blocks until the prompt is answered and the command has ended (no time
// limit). Call off the main thread.
AdminPromptRun runWithAdminPrompt(const QString& commandLine);

// The program and leading arguments standing in for pkexec; an empty list
// restores pkexec. Process-wide; for tests.
void setAdminPromptForTesting(const QStringList& programAndArgs);

}  // namespace korvane::platform
