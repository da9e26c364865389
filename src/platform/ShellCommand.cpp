#include "platform/ShellCommand.h"

#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace korvane::platform {

QStringList shellCommandLine(const QString& command)
{
    if (QFileInfo(QStringLiteral("/bin/zsh")).isExecutable())
        return {QStringLiteral("/bin/zsh"), QStringLiteral("-lc"), command};
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_shell && *pw->pw_shell) {
        const QString shell = QString::fromLocal8Bit(pw->pw_shell);
        if (shell.startsWith(QLatin1Char('/')) && QFileInfo(shell).isExecutable())
            return {shell, QStringLiteral("-lc"), command};
    }
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), command};
}

ShellResult runShellCommand(const QString& command, qsizetype cap, const std::function<bool()>& cancelled)
{
    ShellResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    const QStringList line = shellCommandLine(command);
    std::vector<QByteArray> args;
    for (const QString& a : line)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        result.error = QString::fromLocal8Bit(std::strerror(rc));
        return result;
    }
    result.started = true;

    auto killGroup = [&] {
        if (!result.killed) {
            kill(-pid, SIGKILL);
            result.killed = true;
        }
    };
    char buf[65536];
    for (;;) {
        if (cancelled && cancelled()) {
            killGroup();
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int n = poll(&p, 1, 100);
        if (n < 0 && errno != EINTR)
            break;
        if (n <= 0)
            continue;
        const ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Past the cap the bytes are read and dropped, so the command can finish.
        const qsizetype room = cap - result.output.size();
        if (room > 0)
            result.output.append(buf, std::min<qsizetype>(room, got));
    }
    close(fds[0]);
    int status = 0;
    for (;;) {
        const pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR))
            break;
        if (cancelled && cancelled())
            killGroup();
        usleep(20000);
    }
    if (WIFEXITED(status))
        result.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.code = 128 + WTERMSIG(status);
    return result;
}

}  // namespace korvane::platform
