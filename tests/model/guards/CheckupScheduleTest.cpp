// The check-up schedule against a stand-in systemctl: which timers each
// change leaves behind, the exact unit texts, and that a failure changes
// nothing (no unit written, no frequency saved).
#include "model/guards/CheckupSchedule.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/SizeGuards.h"
#include "model/state/StateSettings.h"
#include "platform/SystemdUserTimers.h"
#include "support/FakeSystemctl.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
// Runs setFrequency and ensureWatcher against a fake systemctl and checks which timers are on,
// which frequency is saved and which commands were given. Weekly and monthly replace each other,
// while setFrequency leaves the watch timer on as long as a check-up or a guard needs it. Each of
// these tests creates its FakeSystemctl before the first schedule call, so that the calls reach
// the fake. The other tests look at the unit texts, first word for word and then through systemd's
// own checker.
const char* kWeekly = "korvane-checkup-weekly.timer";
const char* kMonthly = "korvane-checkup-monthly.timer";
const char* kWatch = "korvane-watch.timer";
}  // namespace

// The steps share one state and run in order, each starting from what the one before left behind,
// so moving a step changes what it tests.
TEST(CheckupSchedule, WhatEachChangeLeavesBehind)
{
    test::FakeSystemctl systemctl;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool weekly, monthly, watch;
        CheckupFrequency saved;
    };
    // The last row turns the watch on with no check-up and no guard left, and the saved frequency
    // stays Off.
    const Step steps[] = {
        {"weekly", [] { EXPECT_FALSE(Checkup::setFrequency(CheckupFrequency::Weekly)); }, true, false, true,
         CheckupFrequency::Weekly},
        {"weekly again", [] { EXPECT_FALSE(Checkup::setFrequency(CheckupFrequency::Weekly)); }, true, false, true,
         CheckupFrequency::Weekly},
        {"monthly", [] { EXPECT_FALSE(Checkup::setFrequency(CheckupFrequency::Monthly)); }, false, true, true,
         CheckupFrequency::Monthly},
        {"off with a size guard keeps the watch",
         [] {
             SizeGuards::add({"/var/tmp/x.log", 1});
             EXPECT_FALSE(Checkup::setFrequency(CheckupFrequency::Off));
         },
         false, false, true, CheckupFrequency::Off},
        {"off with a folder guard keeps the watch",
         [] {
             // The size guard goes first, so that the folder guard alone has to keep the watch on.
             SizeGuards::remove("/var/tmp/x.log");
             FolderGuards::add({"/var/tmp", 7});
             EXPECT_FALSE(Checkup::setFrequency(CheckupFrequency::Off));
         },
         false, false, true, CheckupFrequency::Off},
        {"off without guards", [] {
             // The last guard is gone and the frequency is already Off; setting Off once more is
             // the call after which the watch must be off.
             FolderGuards::remove("/var/tmp");
             EXPECT_FALSE(Checkup::setFrequency(CheckupFrequency::Off));
         },
         false, false, false, CheckupFrequency::Off},
        {"ensureWatcher", [] { Checkup::ensureWatcher(); }, false, false, true, CheckupFrequency::Off},
    };
    for (const Step& s : steps) {
        // Names the step in a failure, since all steps share the expectations below.
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(systemctl.enabled(kWeekly), s.weekly);
        EXPECT_EQ(systemctl.enabled(kMonthly), s.monthly);
        EXPECT_EQ(systemctl.enabled(kWatch), s.watch);
        EXPECT_EQ(checkupFrequency(), s.saved);
    }
    // The second "weekly" found its timer on and did not enable it again,
    // but turned the monthly one off again.
    systemctl.takeCalls();
    // The steps ended with Off, so this call really turns the weekly timer on; its commands are
    // then taken out of the log, leaving only those of the repeated call.
    EXPECT_FALSE(Checkup::setFrequency(CheckupFrequency::Weekly));
    systemctl.takeCalls();
    EXPECT_FALSE(Checkup::setFrequency(CheckupFrequency::Weekly));
    const QStringList calls = systemctl.takeCalls();
    EXPECT_FALSE(calls.contains("--user enable --now korvane-checkup-weekly.timer"));
    EXPECT_TRUE(calls.contains("--user disable --now korvane-checkup-monthly.timer"));
}

TEST(CheckupSchedule, AFailureWritesAndSavesNothing)
{
    test::FakeSystemctl systemctl;
    const QString units = platform::SystemdUser::unitFolder();

    systemctl.setManagerRunning(false);
    EXPECT_EQ(Checkup::setFrequency(CheckupFrequency::Weekly),
              "Check-ups can't be scheduled here: they need the systemd user service, which isn't running on this "
              "computer.");
    // The folder may be missing or empty; either way no unit was written.
    EXPECT_FALSE(QDir(units).exists() && !QDir(units).isEmpty());
    // The version query is the only command, so a missing user manager is noticed before any timer
    // is touched.
    EXPECT_EQ(systemctl.takeCalls(), QStringList{"--user show --property=Version"});

    systemctl.setManagerRunning(true);
    systemctl.refuseEnable("Unit file is masked.");
    // The reason systemctl gave is passed on to the user word for word.
    EXPECT_EQ(Checkup::setFrequency(CheckupFrequency::Monthly),
              "Your computer didn't allow the background check-up: Unit file is masked.");
    // A refused enable must leave no unit file behind, or systemd could still find a timer that
    // the saved frequency knows nothing of.
    EXPECT_TRUE(QDir(units).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(checkupFrequency(), CheckupFrequency::Off);
    // The watch is not turned on for a check-up that could not be scheduled.
    EXPECT_FALSE(systemctl.enabled(kWatch));
}

TEST(CheckupSchedule, UnitTextsQuoteThePathAndPassTheDataFolders)
{
    // The blank tests the quoting and the "%" its doubling: systemd reads a single "%" in a unit
    // as the start of a specifier, so "100%" has to be written "100%%".
    qputenv("XDG_STATE_HOME", "/state 100%");
    const QString service = Checkup::serviceText("korvane-checkup-weekly", "/opt/My Apps/korvane-1%$HOME\"x");
    // Removed once the text is built, so the later serviceText call does not carry this folder.
    qunsetenv("XDG_STATE_HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    EXPECT_TRUE(service.startsWith("[Unit]\nDescription=Korvane weekly check-up\n\n[Service]\nType=oneshot\n"));
    EXPECT_TRUE(service.contains("\nEnvironment=\"XDG_CONFIG_HOME=" + config + "\"\n"));
    EXPECT_TRUE(service.contains("\nEnvironment=\"XDG_DATA_HOME=" + data + "\"\n"));
    EXPECT_TRUE(service.contains("\nEnvironment=\"XDG_STATE_HOME=/state 100%%\"\n"));
    // systemd expands "$" in the arguments only: the program path keeps it single.
    EXPECT_TRUE(service.endsWith("\nExecStart=\"/opt/My Apps/korvane-1%%$HOME\\\"x\" \"--checkup\"\n"))
        << service.toStdString();
    EXPECT_EQ(platform::SystemdUser::quoteExecWord("a$b%c\"d\\"), "\"a$$b%%c\\\"d\\\\\"");
    // The unit's name decides the argument: the watch gets --watch where the check-ups get
    // --checkup.
    EXPECT_TRUE(Checkup::serviceText("korvane-watch", "/k").endsWith("ExecStart=\"/k\" \"--watch\"\n"));
    // systemd starts no program whose path holds a quote, a backslash or a
    // control character, however quoted: no timer is set up for one.
    for (const char* refused : {"/opt/it's/korvane", "/opt/\"k\"/korvane", "/opt/a\\b/korvane", "/opt/a\tb/korvane"})
        EXPECT_FALSE(platform::SystemdUser::startableProgram(QString::fromUtf8(refused))) << refused;

    // Mondays at 11:00, the first of each month at 11:00, and every hour. Persistent=true makes
    // systemd catch up on a run missed while the computer was off.
    const struct {
        const char* name;
        const char* calendar;
    } timers[] = {{"korvane-checkup-weekly", "Mon *-*-* 11:00:00"},
                  {"korvane-checkup-monthly", "*-*-01 11:00:00"},
                  {"korvane-watch", "hourly"}};
    for (const auto& t : timers) {
        const QString text = Checkup::timerText(t.name);
        EXPECT_TRUE(text.contains(QStringLiteral("\n[Timer]\nOnCalendar=%1\nPersistent=true\n").arg(t.calendar)))
            << text.toStdString();
        // Enabling a timer hooks it into the target named here; without this section enable would
        // have nothing to link.
        EXPECT_TRUE(text.endsWith("[Install]\nWantedBy=timers.target\n"));
    }
}

// Where systemd's own checker is installed, it accepts all three unit pairs
// and finds the program at a path holding a "$", a "%", blanks and letters
// beyond ASCII.
TEST(CheckupSchedule, SystemdAcceptsTheUnitsWhereverTheProgramLies)
{
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    const QString dir = test::makeTempDir("units");
    const QString runtime = test::makeTempDir("runtime");
    // Only the owner may enter, as is required of a runtime folder.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Nothing is expanded in this literal: the folder's name really holds "$HOME", "${x}" and two
    // percent signs, and systemd must take them as they are.
    const QString exe = dir + "/$HOME my apps ${x} 100%% \u00e9t\u00e9/korvane";
    ASSERT_TRUE(platform::SystemdUser::startableProgram(exe));
    // The checker also looks for the program itself, so it has to exist and be executable.
    test::writeFile(exe, "#!/bin/sh\n");
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
    QStringList units;
    // Both halves are written because a timer starts the service of the same name.
    for (const char* name : {"korvane-checkup-weekly", "korvane-checkup-monthly", "korvane-watch"}) {
        test::writeFile(dir + "/" + name + ".service", Checkup::serviceText(name, exe).toUtf8());
        test::writeFile(dir + "/" + name + ".timer", Checkup::timerText(name).toUtf8());
        units << dir + "/" + name + ".service" << dir + "/" + name + ".timer";
    }
    QProcess verify;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);  // the user manager's checker needs one
    verify.setProcessEnvironment(env);
    verify.start(analyze, QStringList{"verify", "--user"} + units);
    ASSERT_TRUE(verify.waitForFinished(60'000));
    const QString out = QString::fromUtf8(verify.readAllStandardError() + verify.readAllStandardOutput());
    EXPECT_EQ(verify.exitCode(), 0) << out.toStdString();
    // The checker can print a warning and still exit with 0. Every unit name holds "korvane", so a
    // message about one of them fails the test too.
    EXPECT_FALSE(out.contains("korvane")) << out.toStdString();
}

