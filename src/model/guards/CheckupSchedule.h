#pragma once
// How often the background check-up runs, and the schedules that start the
// background runs: a weekly or monthly check-up ("--checkup") and the
// hourly watch pass ("--watch"), each a systemd user timer
// (platform/SystemdUserTimers.h). The choice is the user default
// "checkupFrequency"; it is saved only once its timer is on, so the app
// never claims a schedule that does not run.
//
// setFrequency() and ensureWatcher() run systemctl and block: call them off
// the main thread. frequency() reads the user defaults from any thread.
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane {

enum class CheckupFrequency { Off, Weekly, Monthly };

// "off", "weekly", "monthly".
QString rawValue(CheckupFrequency frequency);
// The stored frequency ("checkupFrequency"); off when missing or unknown.
CheckupFrequency checkupFrequency();

namespace Checkup {

// The timers' names: "korvane-checkup-weekly", "korvane-checkup-monthly", "korvane-watch".
QString timerName(CheckupFrequency frequency);
QString watchTimerName();
// The unit texts written for a timer (`executable` started with its mode's
// argument; every XDG_*_HOME set in this process is passed on).
QString serviceText(const QString& name, const QString& executable);
QString timerText(const QString& name);

// Why nothing can be scheduled on this computer (no running systemd user
// manager), as the sentence the person reads; nothing when timers can be set.
std::optional<QString> cannotSchedule();
// Saves the choice and brings the timers in line: the chosen check-up timer
// is turned on first; only then is the choice saved, the other check-up
// timer turned off and the watch timer made sure of. Off turns both
// check-up timers off, and the watch timer too while no guard exists.
// Nothing on success; otherwise one sentence for the person, and nothing
// was changed.
std::optional<QString> setFrequency(CheckupFrequency frequency);
// Makes sure the hourly watch timer is on; failures are ignored (the
// Check-ups tab says when nothing can be scheduled).
void ensureWatcher();

}  // namespace Checkup
}  // namespace korvane
