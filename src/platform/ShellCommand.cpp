#include "platform/ShellCommand.h"

#include "platform/CheckedRead.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace korvane::platform {

namespace {

constexpr qint64 kShellsListCap = 64 * 1024;

bool listedAsShell(const QByteArray& list, const QByteArray& shell)
{
    for (const QByteArray& raw : list.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith('#') && line == shell)
            return true;
    }
    return false;
}

// ---- The runner --------------------------------------------------------
// Everything from here to runShellCommand runs in the forked runner (or the
// shell's child before exec). The parent has other threads, so only calls
// that are safe after fork are made: no allocation, no locks, no Qt.

// What the runner and the shell's child tell the parent on the status pipe.
struct StatusMessage {
    int kind;   // kStartFailed or kShellEnded
    int value;  // errno, or the shell's wait status
};
constexpr int kStartFailed = 1;
constexpr int kShellEnded = 2;

void sendStatus(int fd, int kind, int value)
{
    const StatusMessage m{kind, value};
    // Smaller than PIPE_BUF, so it arrives whole.
    while (write(fd, &m, sizeof m) < 0 && errno == EINTR) {
    }
}

// The parent process id in the fourth field of /proc/<pid>/stat; the command
// name before it is in parentheses and may hold spaces and ')'.
pid_t parentOf(const char* pidName)
{
    char path[64] = "/proc/";
    size_t at = 6;
    for (const char* c = pidName; *c && at < sizeof path - 8; ++c)
        path[at++] = *c;
    std::memcpy(path + at, "/stat", 6);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buf[1024];
    ssize_t n;
    do {
        n = read(fd, buf, sizeof buf - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0)
        return -1;
    buf[n] = '\0';
    const char* paren = nullptr;
    for (ssize_t i = 0; i < n; ++i)
        if (buf[i] == ')')
            paren = buf + i;
    // ") S 1234 …"
    if (!paren || paren + 4 >= buf + n)
        return -1;
    const char* p = paren + 4;
    pid_t ppid = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        ppid = ppid * 10 + (*p - '0');
        digits = true;
    }
    return digits ? ppid : -1;
}

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Kills every process whose parent is the runner. Orphans below it are
// re-parented to the runner (it is their subreaper), so rounds of this reach
// every descendant, however deep, whatever session or group it moved to.
void killChildrenOf(pid_t self)
{
    const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    alignas(LinuxDirent64) char buf[16384];
    for (;;) {
        const long n = syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (n <= 0)
            break;
        for (long off = 0; off < n;) {
            const auto* d = reinterpret_cast<const LinuxDirent64*>(buf + off);
            off += d->d_reclen;
            pid_t pid = 0;
            const char* c = d->d_name;
            for (; *c >= '0' && *c <= '9'; ++c)
                pid = pid * 10 + (*c - '0');
            if (*c != '\0' || pid <= 0 || pid == self)
                continue;
            if (parentOf(d->d_name) == self)
                kill(pid, SIGKILL);
        }
    }
    close(dir);
}

// Ends every process below the runner and reaps it.
void endEverything(pid_t self, pid_t shell, bool shellReaped)
{
    // While the shell is not reaped its id, and so its group's, can't be
    // taken by another process: one signal ends the group at once.
    if (!shellReaped)
        kill(-shell, SIGKILL);
    for (;;) {
        killChildrenOf(self);
        int status = 0;
        const pid_t w = waitpid(-1, &status, 0);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            break;  // no child left
        }
        while (waitpid(-1, &status, WNOHANG) > 0) {
        }
    }
}

struct RunnerSetup {
    pid_t parent;
    int outRead, outWrite, statusRead, statusWrite, nullInput;
    char** argv;
    char** envp;
};

[[noreturn]] void runnerMain(const RunnerSetup& s)
{
    close(s.outRead);
    close(s.statusRead);
    const pid_t self = getpid();
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    // Korvane going away ends the run too.
    prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    // Children must stay waitable (an ignored SIGCHLD would reap them for us).
    sigaction(SIGCHLD, &byDefault, nullptr);
    sigaction(SIGTERM, &byDefault, nullptr);
    if (getppid() != s.parent)
        _exit(0);

    const pid_t shell = fork();
    if (shell == 0) {
        setpgid(0, 0);
        for (int sig = 1; sig < NSIG; ++sig)
            sigaction(sig, &byDefault, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (dup2(s.nullInput, 0) < 0 || dup2(s.outWrite, 1) < 0 || dup2(s.outWrite, 2) < 0) {
            sendStatus(s.statusWrite, kStartFailed, errno);
            _exit(127);
        }
        execve(s.argv[0], s.argv, s.envp);
        sendStatus(s.statusWrite, kStartFailed, errno);
        _exit(127);
    }
    close(s.outWrite);
    close(s.nullInput);
    if (shell < 0) {
        sendStatus(s.statusWrite, kStartFailed, errno);
        _exit(0);
    }

    // SIGTERM and SIGCHLD were blocked before the fork, so none is lost
    // between here and the first wait.
    sigset_t wanted;
    sigemptyset(&wanted);
    sigaddset(&wanted, SIGTERM);
    sigaddset(&wanted, SIGCHLD);
    bool shellReaped = false;
    for (;;) {
        int sig = 0;
        if (sigwait(&wanted, &sig) != 0)
            continue;
        if (sig == SIGTERM)
            break;
        int status = 0;
        pid_t w;
        while ((w = waitpid(-1, &status, WNOHANG)) > 0) {
            if (w == shell) {
                shellReaped = true;
                sendStatus(s.statusWrite, kShellEnded, status);
            }
        }
    }
    endEverything(self, shell, shellReaped);
    _exit(0);
}

int exitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

ShellLookup systemShellLookup()
{
    ShellLookup lookup;
    lookup.isExecutable = [](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && access(QFile::encodeName(path).constData(), X_OK) == 0;
    };
    lookup.loginShell = [] {
        const passwd* pw = getpwuid(getuid());
        return pw && pw->pw_shell ? QFile::decodeName(pw->pw_shell) : QString();
    };
    lookup.shellsList = [] {
        const CheckedRead r = readCheckedFile(QStringLiteral("/etc/shells"), kShellsListCap);
        return r.ok() ? r.data : QByteArray();
    };
    return lookup;
}

QStringList shellCommandLine(const QString& command, const ShellLookup& lookup)
{
    if (lookup.isExecutable(QStringLiteral("/bin/zsh")))
        return {QStringLiteral("/bin/zsh"), QStringLiteral("-lc"), command};
    const QString shell = lookup.loginShell();
    const QString base = QFileInfo(shell).fileName();
    // nologin and false answer every command with a refusal, listed or not.
    const bool standIn = base == QLatin1String("nologin") || base == QLatin1String("false");
    if (shell.startsWith(QLatin1Char('/')) && !standIn && listedAsShell(lookup.shellsList(), QFile::encodeName(shell))
        && lookup.isExecutable(shell))
        return {shell, QStringLiteral("-lc"), command};
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), command};
}

QStringList shellCommandLine(const QString& command)
{
    return shellCommandLine(command, systemShellLookup());
}

ShellResult runShellCommand(const QString& command, qsizetype cap, const std::function<bool()>& cancelled)
{
    ShellResult result;
    int out[2] = {-1, -1};
    int status[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        for (int fd : {out[0], out[1]})
            if (fd >= 0)
                close(fd);
        return result;
    }
    const int nullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullInput < 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        for (int fd : {out[0], out[1], status[0], status[1]})
            close(fd);
        return result;
    }
    // Everything the runner needs is made before the fork.
    const QStringList line = shellCommandLine(command);
    std::vector<QByteArray> args;
    for (const QString& a : line)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const RunnerSetup setup{getpid(), out[0], out[1], status[0], status[1], nullInput, argv.data(), environ};

    sigset_t runnerSignals, previous;
    sigemptyset(&runnerSignals);
    sigaddset(&runnerSignals, SIGTERM);
    sigaddset(&runnerSignals, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &runnerSignals, &previous);
    const pid_t runner = fork();
    if (runner == 0)
        runnerMain(setup);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(out[1]);
    close(status[1]);
    close(nullInput);
    if (runner < 0) {
        close(out[0]);
        close(status[0]);
        result.error = QString::fromLocal8Bit(std::strerror(forkError));
        return result;
    }

    bool outOpen = true, statusOpen = true, shellEnded = false;
    int shellStatus = 0, startError = 0;
    char buf[65536];
    // The command is done once its output is closed and the shell has ended.
    while (outOpen || (statusOpen && !shellEnded)) {
        if (cancelled && cancelled()) {
            result.killed = true;
            break;
        }
        pollfd p[2];
        nfds_t count = 0;
        int outAt = -1, statusAt = -1;
        if (outOpen) {
            outAt = int(count);
            p[count++] = {out[0], POLLIN, 0};
        }
        if (statusOpen && !shellEnded) {
            statusAt = int(count);
            p[count++] = {status[0], POLLIN, 0};
        }
        const int n = poll(p, count, 100);
        if (n < 0 && errno != EINTR)
            break;
        if (n <= 0)
            continue;
        if (outAt >= 0 && p[outAt].revents) {
            const ssize_t got = read(out[0], buf, sizeof buf);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                outOpen = false;
            } else if (got > 0) {
                // Past the cap the bytes are read and dropped, so the command can finish.
                const qsizetype room = cap - result.output.size();
                if (room > 0)
                    result.output.append(buf, std::min<qsizetype>(room, got));
            }
        }
        if (statusAt >= 0 && p[statusAt].revents) {
            StatusMessage m{};
            const ssize_t got = read(status[0], &m, sizeof m);
            if (got == ssize_t(sizeof m)) {
                if (m.kind == kStartFailed)
                    startError = m.value;
                else if (m.kind == kShellEnded) {
                    shellEnded = true;
                    shellStatus = m.value;
                }
            } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                statusOpen = false;  // the runner is gone
            }
        }
    }
    // Whatever the command left running ends with the run.
    kill(runner, SIGTERM);
    close(out[0]);
    close(status[0]);
    int runnerStatus = 0;
    while (waitpid(runner, &runnerStatus, 0) < 0 && errno == EINTR) {
    }
    if (startError != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(startError));
        result.output.clear();
        return result;
    }
    result.started = true;
    if (shellEnded)
        result.code = exitCode(shellStatus);
    else if (result.killed)
        result.code = 128 + SIGKILL;
    else
        result.code = exitCode(runnerStatus);
    return result;
}

}  // namespace korvane::platform
