// The launch modes: exact argument matching anywhere in the list, first
// match wins, and the exit statuses of the real executable.
#include "app/LaunchMode.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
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

namespace {
// A home for the report run that the account it runs as can use: as root the
// run drops to "nobody", which cannot enter the test's own 0700 area.
struct ReportHome {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/korvane-report-XXXXXX")};
    QString path(const char* rel) const { return dir.path() + QLatin1Char('/') + QLatin1String(rel); }
    void giveToRunner()
    {
        if (!test::runningAsRoot())
            return;
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), dir.path()});
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
    }
    void closeRuntime() const
    {
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};
}  // namespace

// The report run ends whatever the AI settings say (a key in the environment
// is enough to count as configured) and needs no display: no X, no Wayland,
// no platform named, as over ssh or from cron.
TEST(LaunchMode, ReportRunEndsWithAnAIConnectionAndWithoutADisplay)
{
    ReportHome home;
    ASSERT_TRUE(home.dir.isValid());
    test::writeFileOfSize(home.path("scan/Library/Caches/app/blob.bin"), 300000);
    test::writeFileOfSize(home.path("scan/notes.txt"), 1000);
    QDir().mkpath(home.path("home"));
    QDir().mkpath(home.path("runtime"));
    home.giveToRunner();
    home.closeRuntime();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                             "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.remove(QLatin1String(name));
    env.insert("HOME", home.path("home"));
    env.insert("XDG_RUNTIME_DIR", home.path("runtime"));
    env.insert("ANTHROPIC_API_KEY", "sk-ant-test-not-a-real-key");

    QProcess p;
    QString program = QStringLiteral(KORVANE_BINARY);
    QStringList args{"--scan", home.path("scan"), "--print-report"};
    if (test::runningAsRoot()) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            GTEST_SKIP() << "needs setpriv to run as another account";
        args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
        program = setpriv;
    }
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Only a guard against a hang: the run itself takes a second or two.
    const bool ended = p.waitForFinished(120000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the report run never ended";
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Nothing here needs the AI's verdict (no candidate for it), so the run
    // ends without asking and prints the list.
    EXPECT_TRUE(out.startsWith(QStringLiteral("SUMMARY: "))) << out.toStdString();
}
