#pragma once
// Programs started on a schedule by the person's systemd user manager: a
// ".service" and a ".timer" unit of the same name in
// $XDG_CONFIG_HOME/systemd/user (~/.config/systemd/user), written whole
// by the private-file writer (a link at a unit's name is replaced, never
// written through), and `systemctl --user` run with an argument list (never a
// shell). Every call blocks on systemctl: keep them off the main thread.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace korvane::platform::SystemdUser {

// $XDG_CONFIG_HOME/systemd/user.
QString unitFolder();

// One ExecStart= argument: in double quotes, "\" and """ escaped with a
// backslash, "%" doubled (a specifier otherwise) and "$" doubled (a
// variable otherwise).
QString quoteExecWord(const QString& word);
// The ExecStart= program path: quoted and escaped the same way, but "$"
// kept as it is: systemd expands variables only in the arguments, so a
// doubled "$" would stay doubled in the path it starts.
QString quoteExecProgram(const QString& path);
// Whether systemd starts a program at `path` at all: it refuses a program
// path holding a quote, a backslash or a control character, however quoted.
bool startableProgram(const QString& path);
// One Environment= assignment ("NAME=value") in double quotes, "\" and """
// escaped, "%" doubled ("$" is not expanded there).
QString quoteEnvironment(const QString& assignment);

// A one-shot service that runs `command` (the program first) with the
// given environment.
QString serviceText(const QString& description, const QStringList& command,
                    const QList<QPair<QString, QString>>& environment);
// A persistent timer (a missed run happens at the next start-up).
QString timerText(const QString& description, const QString& onCalendar);

// Whether the user manager answers (`systemctl --user show --property=Version`).
bool managerRunning();
// Whether `name`.service and `name`.timer hold exactly these texts and the
// timer is enabled.
bool isEnabled(const QString& name, const QString& service, const QString& timer);
// Writes both units, reloads the manager and enables and starts the timer.
// Empty on success, else what failed (systemctl's own message when it gave one);
// a failure puts back exactly what stood at both names before.
QString install(const QString& name, const QString& service, const QString& timer);
// Disables and stops the timer, removes both units and reloads; failures
// are left (the caller ignores them).
void remove(const QString& name);

}  // namespace korvane::platform::SystemdUser
