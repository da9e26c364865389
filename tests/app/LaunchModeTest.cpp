// The launch modes: exact argument matching anywhere in the list, first
// match wins, and the exit statuses of the real executable.
#include "app/LaunchMode.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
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
    const QString small = test::makeTempDir("small");
    test::writeFile(small + "/a.txt", "a");
    EXPECT_EQ(runWaitingMode(LaunchMode::Checkup, {"korvane", "--checkup", "--dry-run", "--checkup-root", small}), 0);
    EXPECT_EQ(runWaitingMode(LaunchMode::Watch, {"korvane", "--watch"}), 0);
}

namespace {
struct Outcome {
    int status = -1;
    QByteArray err;
    QByteArray out;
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
    return {p.exitCode(), p.readAllStandardError(), p.readAllStandardOutput()};
}
}  // namespace

TEST(LaunchMode, ExitStatusesOfTheExecutable)
{
    // The privileged scan without an output path: 2, no window.
    EXPECT_EQ(runKorvane({"--admin-scan"}, false).status, 2);
    EXPECT_EQ(runKorvane({"--admin-scan", "/tmp", "--out"}, false).status, 2);
    // The waiting modes end with 0, whichever other modes are named.
    // (A check-up scans the folder given, not the whole disk.)
    QTemporaryDir small(QDir::tempPath() + QStringLiteral("/korvane-small-XXXXXX"));
    ASSERT_TRUE(small.isValid());
    QFile::setPermissions(small.path(), QFileDevice::Permissions(0x7755));  // readable by the account it runs as
    EXPECT_EQ(runKorvane({"--checkup", "--watch", "--checkup-root", small.path()}, true).status, 0);
    EXPECT_EQ(runKorvane({"--watch", "--admin-scan"}, true).status, 0);
}

TEST(LaunchMode, HelpVersionAndUnknownArgumentsAreAnsweredBeforeAnyMode)
{
    const auto help = answerArguments({"korvane", "--help"});
    ASSERT_TRUE(help.has_value());
    EXPECT_EQ(help->status, 0);
    for (const char* mode : {"--scan FOLDER --print-report", "--checkup", "--dry-run", "--watch", "--test-window",
                             "--admin-scan", "--version"})
        EXPECT_TRUE(help->out.contains(QLatin1String(mode))) << mode;
    EXPECT_TRUE(help->err.isEmpty());
    EXPECT_EQ(answerArguments({"korvane", "--checkup", "-h"})->out, help->out);
    EXPECT_EQ(answerArguments({"korvane", "--version"})->out, QStringLiteral("korvane " KORVANE_VERSION "\n"));

    struct Case {
        QStringList args;
        const char* refusal;  // null: the arguments start a mode
    } cases[] = {
        {{"korvane"}, nullptr},
        {{"korvane", "--scan", "~/Videos", "--print-report", "--clean"}, nullptr},
        {{"korvane", "--checkup", "--checkup-root", "/data", "--dry-run"}, nullptr},
        {{"korvane", "--test-window", "--no-ai", "--recording"}, nullptr},
        {{"korvane", "--admin-scan", "--out", "/run/x/out", "/root", "/var/lib"}, nullptr},
        {{"korvane", "/root", "--admin-scan", "--out"}, nullptr},  // the privileged scan's own status 2
        {{"korvane", "-platform", "offscreen", "--style=fusion", "-reverse"}, nullptr},
        {{"korvane", "--x"}, "korvane: unknown option '--x'. Try 'korvane --help'.\n"},
        {{"korvane", "--checkup=1"}, "korvane: unknown option '--checkup=1'. Try 'korvane --help'.\n"},
        {{"korvane", "--watch", "-v"}, "korvane: unknown option '-v'. Try 'korvane --help'.\n"},
        {{"korvane", "photos"}, "korvane: unexpected argument 'photos'. Try 'korvane --help'.\n"},
        {{"korvane", "--print-report", "--scan"}, "korvane: option '--scan' needs a folder. Try 'korvane --help'.\n"},
        {{"korvane", "--checkup", "--checkup-root"},
         "korvane: option '--checkup-root' needs a folder. Try 'korvane --help'.\n"},
        {{"korvane", "--print-report"}, "korvane: '--print-report' needs '--scan FOLDER'. Try 'korvane --help'.\n"},
    };
    for (const Case& c : cases) {
        const auto answer = answerArguments(c.args);
        if (!c.refusal) {
            EXPECT_FALSE(answer.has_value()) << c.args.join(' ').toStdString();
            continue;
        }
        ASSERT_TRUE(answer.has_value()) << c.args.join(' ').toStdString();
        EXPECT_EQ(answer->status, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(answer->err, QLatin1String(c.refusal));
        EXPECT_TRUE(answer->out.isEmpty());
    }
}

// The real executable: help and version print and end, an unknown option
// ends at once with status 2 (it used to open the window, and without a
// display never ended), a folder that is missing or closed is one line on
// standard error and status 1, never an empty report or a check-up of nothing.
TEST(LaunchMode, TheExecutableRefusesWhatItCannotDo)
{
    const Outcome help = runKorvane({"--help"}, true);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: korvane")) << help.out.toStdString();
    EXPECT_EQ(runKorvane({"--version"}, true).out, QByteArray("korvane " KORVANE_VERSION "\n"));
    const Outcome unknown = runKorvane({"--x"}, true);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "korvane: unknown option '--x'. Try 'korvane --help'.\n");

    for (const QStringList& args : {QStringList{"--scan", "/nonexistent", "--print-report"},
                                    QStringList{"--checkup", "--dry-run", "--checkup-root", "/nonexistent"}}) {
        const Outcome missing = runKorvane(args, true);
        EXPECT_EQ(missing.status, 1) << args.join(' ').toStdString();
        EXPECT_EQ(missing.err, "korvane: can't read the folder /nonexistent: No such file or directory\n");
        EXPECT_TRUE(missing.out.isEmpty()) << missing.out.toStdString();
    }

    // A folder closed to the account (as root the run is "nobody", which a
    // folder of root's with mode 000 keeps out).
    if (test::runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs setpriv to run as another account";
    QTemporaryDir area(QDir::tempPath() + QStringLiteral("/korvane-closed-XXXXXX"));
    ASSERT_TRUE(area.isValid());
    QFile::setPermissions(area.path(), QFileDevice::Permissions(0x7755));
    const QString closed = area.path() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkdir(closed));
    QFile::setPermissions(closed, QFileDevice::Permissions());
    auto reopen = qScopeGuard([&] { QFile::setPermissions(closed, QFileDevice::Permissions(0x7700)); });
    for (const QStringList& args : {QStringList{"--scan", closed, "--print-report"},
                                    QStringList{"--checkup", "--checkup-root", closed}}) {
        const Outcome refused = runKorvane(args, true);
        EXPECT_EQ(refused.status, 1) << args.join(' ').toStdString();
        EXPECT_EQ(refused.err, "korvane: can't read the folder " + closed.toUtf8() + ": Permission denied\n");
        EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    }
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

namespace {
// Runs the executable in `home` (its HOME and XDG folders below it) as the
// account that owns it; standard output and the exit status.
struct BackgroundOutcome {
    bool ended = false;
    int status = -1;
    QString out;
};
BackgroundOutcome runInHome(ReportHome& home, const QStringList& modeArgs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_STATE_HOME"})
        env.remove(QLatin1String(name));
    env.insert("HOME", home.path("home"));
    env.insert("XDG_CONFIG_HOME", home.path("home/.config"));
    env.insert("XDG_DATA_HOME", home.path("home/.local/share"));
    env.insert("XDG_CACHE_HOME", home.path("home/.cache"));
    env.insert("XDG_RUNTIME_DIR", home.path("runtime"));
    QString program = QStringLiteral(KORVANE_BINARY);
    QStringList args = modeArgs;
    if (test::runningAsRoot()) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            return {};
        args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
        program = setpriv;
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    BackgroundOutcome o;
    o.ended = p.waitForFinished(120000);
    if (!o.ended) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    o.status = p.exitCode();
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    return o;
}
}  // namespace

// The background modes of the real executable on a small fixture: the dry
// run prints its one line and leaves nothing behind, the check-up leaves
// its summary, the watch pass trims a guarded log.
TEST(LaunchMode, BackgroundModesOfTheExecutable)
{
    if (test::runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs setpriv to run as another account";
    ReportHome home;
    ASSERT_TRUE(home.dir.isValid());
    test::writeFileOfSize(home.path("scan/Library/Caches/app/blob.bin"), 300000);
    test::writeFileOfSize(home.path("scan/notes.txt"), 1000);
    QByteArray log;
    while (log.size() < 12'000'000)
        log += "a line the program writes again and again\n";
    test::writeFile(home.path("home/app/app.log"), log);
    // The size guard, stored the way the application stores it.
    test::writeFile(home.path("home/.config/Korvane/Korvane.conf"),
                    "[General]\nsizeGuards=\"[{\\\"limit\\\":10000000,\\\"path\\\":\\\"" + home.path("home/app/app.log").toUtf8()
                        + "\\\"}]\"\n");
    QDir().mkpath(home.path("runtime"));
    QDir().mkpath(home.path("home/.local/share"));
    home.giveToRunner();
    home.closeRuntime();
    const QString summary = home.path("home/.local/share/Korvane/last-checkup.json");

    const BackgroundOutcome dry = runInHome(home, {"--checkup", "--checkup-root", home.path("scan"), "--dry-run"});
    ASSERT_TRUE(dry.ended);
    EXPECT_EQ(dry.status, 0);
    EXPECT_TRUE(dry.out.startsWith("CHECKUP: freeable ")) << dry.out.toStdString();
    EXPECT_EQ(dry.out.count('\n'), 1);
    EXPECT_FALSE(QFile::exists(summary));

    const BackgroundOutcome checkup = runInHome(home, {"--checkup", "--checkup-root", home.path("scan")});
    ASSERT_TRUE(checkup.ended);
    EXPECT_EQ(checkup.status, 0);
    EXPECT_TRUE(QFile::exists(summary));

    // The dry run and the check-up already enforced the guard; a watch pass
    // on a log grown again trims it too.
    test::writeFile(home.path("home/app/app.log"), log);
    home.giveToRunner();
    const BackgroundOutcome watch = runInHome(home, {"--watch"});
    ASSERT_TRUE(watch.ended);
    EXPECT_EQ(watch.status, 0);
    QFile trimmed(home.path("home/app/app.log"));
    ASSERT_TRUE(trimmed.open(QIODevice::ReadOnly));
    const QByteArray now = trimmed.readAll();
    EXPECT_TRUE(now.startsWith("[Korvane trimmed this log on "));
    EXPECT_LE(now.size(), 5'000'200);
}
