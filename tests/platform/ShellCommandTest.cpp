// Add-on commands: which shell runs them, and that nothing a command starts
// outlives its run, also what it moved into a session of its own.
#include "platform/ShellCommand.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <signal.h>

using korvane::platform::runShellCommand;
using korvane::platform::shellCommandLine;
using korvane::platform::ShellLookup;
namespace test = korvane::test;

namespace {

struct ShellCase {
    const char* label;
    QString loginShell;
    QByteArray shellsList;
    QSet<QString> executables;
    QStringList expected;
};

const QByteArray kDebianShells = "# /etc/shells: valid login shells\n/bin/sh\n/usr/bin/sh\n/bin/bash\n/usr/bin/bash\n"
                                 "/usr/bin/fish\n";

TEST(ShellCommand, TheLoginShellOnlyWhenItIsARealListedShell)
{
    const QSet<QString> common{"/bin/sh", "/bin/bash", "/usr/bin/fish", "/usr/sbin/nologin", "/bin/false"};
    const QStringList bash{"/bin/bash", "-lc", "ls"};
    const QStringList sh{"/bin/sh", "-c", "ls"};
    const ShellCase cases[] = {
        {"zsh where it is installed", "/bin/bash", kDebianShells, common + QSet<QString>{"/bin/zsh"},
         {"/bin/zsh", "-lc", "ls"}},
        {"a listed login shell", "/bin/bash", kDebianShells, common, bash},
        {"a listed shell among comments and blanks", "/usr/bin/fish", "\n  # shells\n\n /usr/bin/fish \n", common,
         {"/usr/bin/fish", "-lc", "ls"}},
        {"nologin", "/usr/sbin/nologin", kDebianShells, common, sh},
        {"nologin even when listed", "/usr/sbin/nologin", kDebianShells + "/usr/sbin/nologin\n", common, sh},
        {"false even when listed", "/bin/false", kDebianShells + "/bin/false\n", common, sh},
        {"a shell missing from the list", "/opt/odd/shell", kDebianShells, common + QSet<QString>{"/opt/odd/shell"},
         sh},
        {"a listed shell that is not there", "/usr/bin/fish", kDebianShells, {"/bin/sh"}, sh},
        {"no list at all", "/bin/bash", QByteArray(), common, sh},
        {"no login shell", QString(), kDebianShells, common, sh},
        {"a relative name", "bash", "bash\n", common, sh},
        {"a commented-out entry", "/bin/bash", "#/bin/bash\n", common, sh},
    };
    for (const ShellCase& c : cases) {
        SCOPED_TRACE(c.label);
        ShellLookup lookup;
        lookup.isExecutable = [&c](const QString& p) { return c.executables.contains(p); };
        lookup.loginShell = [&c] { return c.loginShell; };
        lookup.shellsList = [&c] { return c.shellsList; };
        EXPECT_EQ(shellCommandLine(QStringLiteral("ls"), lookup), c.expected);
    }
}

// The command's own work still comes back as before.
TEST(ShellCommand, OutputAndStatusComeBack)
{
    const auto r = runShellCommand(QStringLiteral("printf 'a\\n'; printf 'b' >&2; exit 3"), 100, nullptr);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.output, QByteArray("a\nb"));
    EXPECT_FALSE(r.killed);
}

bool alive(pid_t pid)
{
    // A reaped process has no entry; the runner reaps everything it ends.
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Ends a leftover of a failed run, but only the sleep this test started.
void endLeftover(pid_t pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == QByteArray("sleep\0" "1000\0", 11))
        kill(pid, SIGKILL);
}

pid_t pidIn(const QByteArray& text)
{
    return pid_t(text.trimmed().toInt());
}

struct LeftoverCase {
    const char* label;
    const char* command;
};

// A command that puts a process into a session of its own (out of reach of
// its process group), lets go of the output and ends: the process goes with
// the run.
TEST(ShellCommand, NothingItStartedOutlivesTheRun)
{
    const LeftoverCase cases[] = {
        {"a new session", "setsid sleep 1000 >/dev/null 2>&1 & echo $!"},
        {"a new session below a subshell that ended", "( setsid sh -c 'sleep 1000 >/dev/null 2>&1 & echo $!' & )"},
        {"a daemon that forked twice", "sh -c 'setsid sh -c \"sleep 1000 >/dev/null 2>&1 & echo \\$!\" &'"},
    };
    for (const LeftoverCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto r = runShellCommand(QString::fromUtf8(c.command), 1000, nullptr);
        ASSERT_TRUE(r.started) << r.error.toStdString();
        const pid_t pid = pidIn(r.output);
        ASSERT_GT(pid, 0) << r.output.toStdString();
        EXPECT_FALSE(alive(pid));
        endLeftover(pid);
    }
}

// Stopping a run (the add-on turned off) ends what it started in another session too.
TEST(ShellCommand, CancellingEndsEverythingItStarted)
{
    const QString pidFile = test::makeTempDir(QStringLiteral("run")) + QStringLiteral("/pid");
    const QString command = QStringLiteral("setsid sleep 1000 >/dev/null 2>&1 & echo $! > '%1'; sleep 1000").arg(pidFile);
    auto readPid = [&] {
        QFile f(pidFile);
        return f.open(QIODevice::ReadOnly) ? pidIn(f.readAll()) : pid_t(0);
    };
    const auto r = runShellCommand(command, 1000, [&] { return readPid() > 0; });
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.killed);
    const pid_t pid = readPid();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(alive(pid));
    endLeftover(pid);
}

}  // namespace
