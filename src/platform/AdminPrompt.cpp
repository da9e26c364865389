/*
 * Runs a shell command line through pkexec and returns its output and how it ended. The call
 * blocks its thread, with no time limit, until the command exits. The result is either not started
 * with startError set, started but crashed with exit code -1, or finished with the real exit code.
 */
#include "platform/AdminPrompt.h"

#include <QFileInfo>
#include <QProcess>
#include <mutex>
#include <unistd.h>

namespace korvane::platform {

namespace {

// Guards g_prompt, which one thread may replace while another starts a run.
std::mutex g_lock;
QStringList g_prompt;

// pkexec's status when the person dismissed the authentication dialog.
constexpr int kDismissed = 126;

QStringList promptCommand()
{
    {
        std::lock_guard guard(g_lock);
        if (!g_prompt.isEmpty())
            return g_prompt;
    }
    QStringList prompt{QStringLiteral("/usr/bin/pkexec")};
    // Without a terminal pkexec's own text agent has nowhere to ask; telling
    // it so makes a missing desktop agent fail at once instead of hanging.
    if (!isatty(STDIN_FILENO))
        prompt << QStringLiteral("--disable-internal-agent");
    return prompt;
}

}  // namespace

void setAdminPromptForTesting(const QStringList& programAndArgs)
{
    std::lock_guard guard(g_lock);
    g_prompt = programAndArgs;
}

AdminPromptRun runWithAdminPrompt(const QString& commandLine)
{
    AdminPromptRun run;
    QStringList args = promptCommand();
    // Without a terminal, pkexec is split off here and its arguments become
    // --disable-internal-agent, /bin/sh, -c and the whole command line as one argument.
    const QString program = args.takeFirst();
    args << QStringLiteral("/bin/sh") << QStringLiteral("-c") << commandLine;

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        run.startError = QFileInfo::exists(program)
                             ? QStringLiteral("The administrator prompt could not be started: %1").arg(process.errorString())
                             : QStringLiteral("The administrator prompt (%1) is not installed.").arg(program);
        return run;
    }
    run.started = true;
    // QProcess buffers both output channels during this wait, so a command that prints a lot
    // doesn't stall on a full pipe.
    process.waitForFinished(-1);
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // After a crash exitCode() means nothing, so it is never compared with kDismissed.
    if (process.exitStatus() != QProcess::NormalExit) {
        run.exitCode = -1;
        if (run.err.isEmpty())
            run.err = "The administrator run ended unexpectedly.";
        return run;
    }
    run.exitCode = process.exitCode();
    run.dismissed = run.exitCode == kDismissed;
    return run;
}

}  // namespace korvane::platform
