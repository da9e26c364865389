// The launch modes: exact argument matching anywhere in the list, first
// match wins, and the exit statuses of the real executable.
#include "app/LaunchMode.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace korvane;

TEST(LaunchMode, ExactArgumentsFirstMatchWins)
{
    struct Case {
        QStringList args;
        LaunchMode mode;
    } cases[] = {
        {{"korvane"}, LaunchMode::Windowed},
        {{"korvane", "--checkup", "--watch"}, LaunchMode::Checkup},
        {{"korvane", "--watch", "--checkup"}, LaunchMode::Checkup},
        {{"korvane", "--watch", "--admin-scan"}, LaunchMode::Watch},
        {{"korvane", "--admin-scan", "--out", "/x"}, LaunchMode::AdminScan},
        {{"korvane", "--dry-run"}, LaunchMode::Windowed},
        {{"korvane", "--checkup=1", "--Watch", "-admin-scan"}, LaunchMode::Windowed},
        {{"korvane", "--scan", "--checkup"}, LaunchMode::Checkup},
        {{"--watch"}, LaunchMode::Watch},  // the executable's own name counts too
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseLaunchMode(c.args), c.mode) << c.args.join(' ').toStdString();
}

TEST(LaunchMode, WaitingModesFinishTheirTaskAndReturnZero)
{
    EXPECT_EQ(runWaitingMode(LaunchMode::Checkup, {"korvane", "--checkup", "--dry-run"}), 0);
    EXPECT_EQ(runWaitingMode(LaunchMode::Watch, {"korvane", "--watch"}), 0);
}

namespace {
struct Outcome {
    int status = -1;
    QByteArray err;
};

// Runs the executable; as root the modes other than the privileged scan
// refuse, so those run as "nobody" when `asUser` is set.
Outcome runKorvane(const QStringList& args, bool asUser)
{
    QProcess p;
    QString program = QStringLiteral(KORVANE_BINARY);
    QStringList all = args;
    if (asUser && test::runningAsRoot()) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            return {};
        all = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
        program = setpriv;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", "/nonexistent");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    p.setProcessEnvironment(env);
    p.start(program, all);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitCode(), p.readAllStandardError()};
}
}  // namespace

TEST(LaunchMode, ExitStatusesOfTheExecutable)
{
    // The privileged scan without an output path: 2, no window.
    EXPECT_EQ(runKorvane({"--admin-scan"}, false).status, 2);
    EXPECT_EQ(runKorvane({"--admin-scan", "/tmp", "--out"}, false).status, 2);
    // The waiting modes end with 0, whichever other modes are named.
    EXPECT_EQ(runKorvane({"--checkup", "--watch"}, true).status, 0);
    EXPECT_EQ(runKorvane({"--watch", "--admin-scan"}, true).status, 0);
    EXPECT_EQ(runKorvane({"--checkup", "--dry-run"}, true).status, 0);
}

TEST(LaunchMode, OnlyThePrivilegedScanRunsAsTheAdministrator)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs root";
    const Outcome r = runKorvane({"--checkup"}, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("does not run as the administrator"));
}
