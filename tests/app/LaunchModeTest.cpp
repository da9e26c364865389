// The launch modes: exact argument matching anywhere in the list, first
// match wins, and the exit statuses of the real executable.
#include "app/LaunchMode.h"
#include "support/OtherAccount.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    if (asUser) {
        const test::OtherAccountCommand command = test::asOtherAccount(program, args);
        if (command.program.isEmpty())
            return {};
        program = command.program;
        all = command.arguments;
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
    // The privileged scan without an output path: 2 and the line every mode
    // gives, no window.
    const Outcome noOut = runKorvane({"--admin-scan"}, false);
    EXPECT_EQ(noOut.status, 2);
    EXPECT_EQ(noOut.err, "korvane: '--admin-scan' needs '--out FILE'. Try 'korvane --help'.\n");
    EXPECT_EQ(runKorvane({"--admin-scan", "--out"}, false).err,
              "korvane: option '--out' needs a file. Try 'korvane --help'.\n");
    // Two modes at once: refused before either runs.
    const Outcome both = runKorvane({"--checkup", "--watch"}, true);
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "korvane: option '--watch' doesn't go with '--checkup'. Try 'korvane --help'.\n");
    // A waiting mode ends with 0 (a check-up scans the folder given, not the
    // whole disk).
    QTemporaryDir small(QDir::tempPath() + QStringLiteral("/korvane-small-XXXXXX"));
    ASSERT_TRUE(small.isValid());
    QFile::setPermissions(small.path(), QFileDevice::Permissions(0x7755));  // readable by the account it runs as
    EXPECT_EQ(runKorvane({"--checkup", "--checkup-root", small.path()}, true).status, 0);
}

TEST(LaunchMode, HelpVersionAndUnknownArgumentsAreAnsweredBeforeAnyMode)
{
    const auto help = answerArguments({"korvane", "--help"});
    ASSERT_TRUE(help.has_value());
    EXPECT_EQ(help->status, 0);
    for (const char* mode : {"--scan FOLDER --print-report", "--checkup", "--dry-run", "--watch", "--test-window",
                             "--admin-scan", "--version",
                             // which options go together in the windowed runs
                             "korvane [--scan FOLDER] [--no-ai] [--recording]",
                             "--print-report [--clean] [--no-ai] [--recording]", "[--test-window]",
                             "korvane --test-window [--scan FOLDER] [--no-ai] [--recording]"})
        EXPECT_TRUE(help->out.contains(QLatin1String(mode))) << mode;
    EXPECT_TRUE(help->err.isEmpty());
    EXPECT_EQ(answerArguments({"korvane", "--checkup", "-h"})->out, help->out);
    EXPECT_EQ(answerArguments({"korvane", "--version"})->out, QStringLiteral("korvane " KORVANE_VERSION "\n"));

    struct Case {
        QStringList args;
        const char* refusal;  // null: the arguments start a mode
    } cases[] = {
        {{"korvane"}, nullptr},
        {{"korvane", "--scan", "/data"}, nullptr},
        {{"korvane", "--scan", "~/Videos", "--print-report", "--clean"}, nullptr},
        {{"korvane", "--checkup", "--checkup-root", "/data", "--dry-run"}, nullptr},
        {{"korvane", "--watch"}, nullptr},
        {{"korvane", "--test-window", "--no-ai", "--recording"}, nullptr},
        {{"korvane", "--admin-scan", "--out", "/run/x/out", "/root", "/var/lib"}, nullptr},
        {{"korvane", "-platform", "offscreen", "--style=fusion", "-reverse"}, nullptr},
        {{"korvane", "--scan", "/data", "--print-report", "-platform", "offscreen"}, nullptr},
        // The automation flags are independent: "--no-ai" and "--recording"
        // act in every windowed run, "--scan" starts a scan in any of them,
        // and a report run with "--test-window" is the report.
        {{"korvane", "--scan", "/data", "--print-report", "--no-ai"}, nullptr},
        {{"korvane", "--scan", "/data", "--print-report", "--recording"}, nullptr},
        {{"korvane", "--scan", "/data", "--print-report", "--test-window"}, nullptr},
        {{"korvane", "--test-window", "--scan", "/data", "--print-report", "--clean", "--no-ai", "--recording"}, nullptr},
        {{"korvane", "--no-ai"}, nullptr},
        {{"korvane", "--recording"}, nullptr},
        {{"korvane", "--recording", "--no-ai", "--scan", "~"}, nullptr},
        {{"korvane", "--test-window", "--scan", "/data"}, nullptr},
        {{"korvane", "--scan", "/data", "--test-window", "--no-ai", "-platform", "offscreen"}, nullptr},
        {{"korvane", "--x"}, "korvane: unknown option '--x'. Try 'korvane --help'.\n"},
        {{"korvane", "--checkup=1"}, "korvane: unknown option '--checkup=1'. Try 'korvane --help'.\n"},
        {{"korvane", "--watch", "-v"}, "korvane: unknown option '-v'. Try 'korvane --help'.\n"},
        {{"korvane", "photos"}, "korvane: unexpected argument 'photos'. Try 'korvane --help'.\n"},
        {{"korvane", "--print-report", "--scan"}, "korvane: option '--scan' needs a folder. Try 'korvane --help'.\n"},
        {{"korvane", "--checkup", "--checkup-root"},
         "korvane: option '--checkup-root' needs a folder. Try 'korvane --help'.\n"},
        {{"korvane", "--print-report"}, "korvane: '--print-report' needs '--scan FOLDER'. Try 'korvane --help'.\n"},
        // Each mode takes only its own options: a preview never cleans, a
        // second mode never runs or is skipped without a word.
        {{"korvane", "--scan", "~", "--print-report", "--clean", "--dry-run"},
         "korvane: option '--dry-run' doesn't go with '--print-report'. Try 'korvane --help'.\n"},
        {{"korvane", "--print-report", "--checkup"},
         "korvane: option '--print-report' doesn't go with '--checkup'. Try 'korvane --help'.\n"},
        {{"korvane", "--clean", "--watch"},
         "korvane: option '--clean' doesn't go with '--watch'. Try 'korvane --help'.\n"},
        {{"korvane", "--watch", "--admin-scan"},
         "korvane: option '--admin-scan' doesn't go with '--watch'. Try 'korvane --help'.\n"},
        {{"korvane", "--test-window", "--clean"},
         "korvane: option '--clean' doesn't go with '--test-window'. Try 'korvane --help'.\n"},
        {{"korvane", "--test-window", "--checkup"},
         "korvane: option '--test-window' doesn't go with '--checkup'. Try 'korvane --help'.\n"},
        {{"korvane", "--watch", "--no-ai"},
         "korvane: option '--no-ai' doesn't go with '--watch'. Try 'korvane --help'.\n"},
        {{"korvane", "--checkup", "--recording", "--dry-run"},
         "korvane: option '--recording' doesn't go with '--checkup'. Try 'korvane --help'.\n"},
        {{"korvane", "--admin-scan", "--out", "/run/x/out", "--test-window"},
         "korvane: option '--test-window' doesn't go with '--admin-scan'. Try 'korvane --help'.\n"},
        {{"korvane", "--test-window", "--scan"}, "korvane: option '--scan' needs a folder. Try 'korvane --help'.\n"},
        {{"korvane", "--test-window", "--print-report"},
         "korvane: '--print-report' needs '--scan FOLDER'. Try 'korvane --help'.\n"},
        {{"korvane", "--no-ai", "--scan", "/data", "--clean", "--recording"},
         "korvane: option '--clean' needs '--print-report'. Try 'korvane --help'.\n"},
        {{"korvane", "--checkup", "-platform", "offscreen"},
         "korvane: option '-platform' doesn't go with '--checkup'. Try 'korvane --help'.\n"},
        {{"korvane", "--admin-scan", "--out", "/run/x/out", "--clean"},
         "korvane: option '--clean' doesn't go with '--admin-scan'. Try 'korvane --help'.\n"},
        // The window itself takes only "--scan": another mode's option names it.
        {{"korvane", "--scan", "/data", "--clean"}, "korvane: option '--clean' needs '--print-report'. Try 'korvane --help'.\n"},
        {{"korvane", "--dry-run"}, "korvane: option '--dry-run' needs '--checkup'. Try 'korvane --help'.\n"},
        {{"korvane", "--checkup-root", "/data"},
         "korvane: option '--checkup-root' needs '--checkup'. Try 'korvane --help'.\n"},
        {{"korvane", "--out", "/run/x/out"}, "korvane: option '--out' needs '--admin-scan'. Try 'korvane --help'.\n"},
        // The privileged scan answers like every other mode.
        {{"korvane", "--admin-scan"}, "korvane: '--admin-scan' needs '--out FILE'. Try 'korvane --help'.\n"},
        {{"korvane", "--admin-scan", "--out"}, "korvane: option '--out' needs a file. Try 'korvane --help'.\n"},
        {{"korvane", "/root", "--admin-scan", "--out", "/run/x/out"},
         "korvane: unexpected argument '/root'. Try 'korvane --help'.\n"},
        {{"korvane", "--admin-scan", "--bogus", "--out", "/run/x/out"},
         "korvane: unknown option '--bogus'. Try 'korvane --help'.\n"},
        {{"korvane", "--admin-scan", "--out", "/run/x/out", "/root", "--verbose"},
         "korvane: unknown option '--verbose'. Try 'korvane --help'.\n"},
        {{"korvane", "--admin-scan", "--out", "/run/x/out", "/root", "--out", "/run/x/two"},
         "korvane: option '--out' must come before the folders. Try 'korvane --help'.\n"},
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
    const test::OtherAccountCommand command =
        test::asOtherAccount(QStringLiteral(KORVANE_BINARY), {"--scan", home.path("scan"), "--print-report"});
    if (command.program.isEmpty())
        GTEST_SKIP() << command.why.toStdString();
    p.setProcessEnvironment(env);
    p.start(command.program, command.arguments);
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
    QString err;
};
BackgroundOutcome runInHome(ReportHome& home, const QStringList& modeArgs, const char* homeName = "home")
{
    const QString homePath = home.path(homeName);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_STATE_HOME"})
        env.remove(QLatin1String(name));
    env.insert("HOME", homePath);
    env.insert("XDG_CONFIG_HOME", homePath + "/.config");
    env.insert("XDG_DATA_HOME", homePath + "/.local/share");
    env.insert("XDG_CACHE_HOME", homePath + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home.path("runtime"));
    const test::OtherAccountCommand command = test::asOtherAccount(QStringLiteral(KORVANE_BINARY), modeArgs);
    if (command.program.isEmpty())
        return {};
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(command.program, command.arguments);
    BackgroundOutcome o;
    o.ended = p.waitForFinished(120000);
    if (!o.ended) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    o.status = p.exitCode();
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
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

// A preview that would clean: "--dry-run" belongs to the check-up, so the
// report run refuses it before anything runs, and the cache it would have
// cleaned stays where it is.
TEST(LaunchMode, AReportRunRefusesADryRunAndMovesNothing)
{
    if (test::runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs setpriv to run as another account";
    ReportHome home;
    ASSERT_TRUE(home.dir.isValid());
    const QString cached = home.path("home/.cache/pip/http/a/blob.bin");
    test::writeFileOfSize(cached, 25'000'000);  // above the rules' smallest candidate
    QDir().mkpath(home.path("runtime"));
    home.giveToRunner();
    home.closeRuntime();

    const BackgroundOutcome refused = runInHome(home, {"--scan", "~", "--print-report", "--clean", "--dry-run"});
    ASSERT_TRUE(refused.ended);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "korvane: option '--dry-run' doesn't go with '--print-report'. Try 'korvane --help'.\n");
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    EXPECT_TRUE(QFile::exists(cached));
    EXPECT_FALSE(QFileInfo::exists(home.path("home/.local/share/Trash")));

    // The same report without the stray option does clean it (so the
    // fixture holds what a clean takes).
    const BackgroundOutcome cleaned = runInHome(home, {"--scan", "~", "--print-report", "--clean"});
    ASSERT_TRUE(cleaned.ended);
    EXPECT_EQ(cleaned.status, 0) << cleaned.err.toStdString();
    EXPECT_FALSE(QFile::exists(cached)) << cleaned.out.toStdString();
}

// A folder named through a link, and a home reached through one, are
// scanned where they really are, as the window does; the links inside stay
// links. A link that leads nowhere is still refused.
TEST(LaunchMode, FoldersNamedThroughALinkAreScannedWhereTheyAre)
{
    if (test::runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs setpriv to run as another account";
    ReportHome home;
    ASSERT_TRUE(home.dir.isValid());
    test::writeFileOfSize(home.path("real/home/notes.txt"), 1000);
    test::writeFileOfSize(home.path("outside/big.bin"), 2'000'000);
    QDir().mkpath(home.path("runtime"));
    ASSERT_TRUE(QFile::link(home.path("real/home"), home.path("homelink")));
    ASSERT_TRUE(QFile::link(home.path("real/home"), home.path("scanlink")));
    ASSERT_TRUE(QFile::link(home.path("outside"), home.path("real/home/shortcut")));
    ASSERT_TRUE(QFile::link(home.path("nowhere"), home.path("dangling")));
    home.giveToRunner();
    home.closeRuntime();

    const QString link = home.path("scanlink");
    EXPECT_FALSE(refuseUnreadableFolder(LaunchMode::Windowed, {"korvane", "--scan", link, "--print-report"}));
    EXPECT_FALSE(refuseUnreadableFolder(LaunchMode::Checkup, {"korvane", "--checkup", "--checkup-root", link}));
    const auto dangling =
        refuseUnreadableFolder(LaunchMode::Windowed, {"korvane", "--scan", home.path("dangling"), "--print-report"});
    ASSERT_TRUE(dangling.has_value());
    EXPECT_EQ(dangling->status, 1);

    const BackgroundOutcome viaLink = runInHome(home, {"--scan", link, "--print-report"}, "real/home");
    ASSERT_TRUE(viaLink.ended);
    EXPECT_EQ(viaLink.status, 0) << viaLink.err.toStdString();
    EXPECT_TRUE(viaLink.out.contains("SUMMARY: ")) << viaLink.out.toStdString();

    const BackgroundOutcome linkedHome = runInHome(home, {"--scan", "~", "--print-report"}, "homelink");
    ASSERT_TRUE(linkedHome.ended);
    EXPECT_EQ(linkedHome.status, 0) << linkedHome.err.toStdString();
    EXPECT_TRUE(linkedHome.out.contains("SUMMARY: ")) << linkedHome.out.toStdString();

    const BackgroundOutcome checkup = runInHome(home, {"--checkup", "--checkup-root", "~", "--dry-run"}, "homelink");
    ASSERT_TRUE(checkup.ended);
    EXPECT_EQ(checkup.status, 0) << checkup.err.toStdString();
    EXPECT_TRUE(checkup.out.startsWith("CHECKUP: freeable ")) << checkup.out.toStdString();
}

// A home reached through a link keeps the built-in rules and the refusals:
// the report lists the pip cache as "~/.cache/pip" and cleans it, while the
// key beside it stays. The automation flags go with the report run (it
// still prints and cleans; no automation mode starts).
TEST(LaunchMode, AReportThroughALinkedHomeListsAndCleansWithTheFlagsItIsGiven)
{
    if (test::runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs setpriv to run as another account";
    ReportHome home;
    ASSERT_TRUE(home.dir.isValid());
    const QString cached = home.path("real/home/.cache/pip/http/a/blob.bin");
    test::writeFileOfSize(cached, 25'000'000);
    test::writeFile(home.path("real/home/.ssh/id_rsa"), "-----BEGIN OPENSSH PRIVATE KEY-----");
    QDir().mkpath(home.path("runtime"));
    ASSERT_TRUE(QFile::link(home.path("real/home"), home.path("homelink")));
    home.giveToRunner();
    home.closeRuntime();

    for (const QStringList& flags : {QStringList{"--no-ai"}, QStringList{"--recording"}, QStringList{"--test-window"}}) {
        const BackgroundOutcome listed = runInHome(home, QStringList{"--scan", "~", "--print-report"} + flags, "homelink");
        ASSERT_TRUE(listed.ended);
        EXPECT_EQ(listed.status, 0) << flags.join(' ').toStdString() << ": " << listed.err.toStdString();
        EXPECT_TRUE(listed.out.contains("] rule ") && listed.out.contains(" {~/.cache/pip} selected=true"))
            << flags.join(' ').toStdString() << ": " << listed.out.toStdString();
    }
    EXPECT_TRUE(QFile::exists(cached));

    const BackgroundOutcome cleaned = runInHome(
        home, {"--test-window", "--scan", "~", "--print-report", "--clean", "--no-ai", "--recording"}, "homelink");
    ASSERT_TRUE(cleaned.ended);
    EXPECT_EQ(cleaned.status, 0) << cleaned.err.toStdString();
    EXPECT_TRUE(cleaned.out.contains("CLEANED: ")) << cleaned.out.toStdString();
    EXPECT_FALSE(QFile::exists(cached)) << cleaned.out.toStdString();
    EXPECT_TRUE(QFile::exists(home.path("real/home/.ssh/id_rsa")));
}

// A core library the account may not open (a checkout closed to it) is
// said as it is, never as a damaged install to reinstall; a missing one
// still is.
TEST(LaunchMode, ACoreLibraryClosedToTheAccountIsNotCalledMissing)
{
    QTemporaryDir area(QDir::tempPath() + QStringLiteral("/korvane-closedcore-XXXXXX"));
    ASSERT_TRUE(area.isValid());
    QFile::setPermissions(area.path(), QFileDevice::Permissions(0x7755));
    const QString program = area.path() + QStringLiteral("/korvane");
    ASSERT_TRUE(test::shareWithAllAccounts(QStringLiteral(KORVANE_BINARY), program));
    const QString core = area.path() + QStringLiteral("/libkorvane_core.so");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("LD_LIBRARY_PATH");
    auto reportRun = [&] {
        const test::OtherAccountCommand command =
            test::asOtherAccount(program, {"--scan", area.path(), "--print-report"}, false);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(command.program, command.arguments);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        return QString::fromUtf8(p.readAllStandardError());
    };
    if (test::runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs setpriv to run as another account";

    const QString missing = reportRun();
    EXPECT_TRUE(missing.contains("Reinstalling Korvane should mend it.")) << missing.toStdString();

    QFile closed(core);
    ASSERT_TRUE(closed.open(QIODevice::WriteOnly));
    closed.close();
    QFile::setPermissions(core, QFileDevice::Permissions());
    const QString refused = reportRun();
    EXPECT_EQ(refused, "Korvane's core part could not be loaded, so this can't be done now: this account is not "
                       "allowed to open " + core + " (Permission denied).\n");
}
