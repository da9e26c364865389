/*
 * Builds the texts of a service and timer unit pair, keeps the pair in the user's systemd folder
 * and drives `systemctl --user` to turn the timer on or off. The text builders only return
 * strings; install() takes such texts, writes them, reloads the manager and enables the timer,
 * rolling back when a step fails. isEnabled() compares the files with the texts it is given, so a
 * caller has to build them the same way again to recognise its schedule. Nothing is remembered
 * here between calls: the unit files and the manager hold the state.
 */
#include "platform/SystemdUserTimers.h"

#include "platform/CheckedRead.h"
#include "platform/PermanentDelete.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace korvane::platform::SystemdUser {

namespace {
constexpr int kSystemctlTimeoutMs = 30'000;

struct SystemctlRun {
    bool ok = false;
    QString message;
};

// The result is ok only for a normal exit with status 0. The message is systemctl's trimmed error
// output, which may be empty even on failure.
SystemctlRun systemctl(const QStringList& arguments)
{
    QProcess p;
    p.setProgram(QStringLiteral("systemctl"));
    p.setArguments(QStringList{QStringLiteral("--user")} + arguments);
    p.start();
    if (!p.waitForStarted())
        return {false, QStringLiteral("systemctl could not be started.")};
    if (!p.waitForFinished(kSystemctlTimeoutMs)) {
        p.kill();
        // Collects the killed child before the QProcess goes out of scope.
        p.waitForFinished();
        return {false, QStringLiteral("systemctl did not answer.")};
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return {ok, QString::fromLocal8Bit(p.readAllStandardError()).trimmed()};
}

QString unitPath(const QString& name, const char* kind)
{
    return unitFolder() + QLatin1Char('/') + name + QLatin1Char('.') + QLatin1String(kind);
}

// Our own unit file, removed as itself: never through a link at its name.
void removeUnitFile(const QString& path)
{
    removeEntryNoFollow(QFile::encodeName(path).toStdString());
}

// A new file renamed over the name: a link planted there is replaced, never written through.
bool writeUnit(const QString& path, const QString& text, WrittenIdentity* written)
{
    return replacePrivateFile(path, text.toUtf8(), nullptr, 0644, written);
}

// Compares the UTF-8 bytes exactly; a file that can't be read counts as not holding the text.
bool unitHolds(const QString& path, const QString& text)
{
    const CheckedRead read = readCheckedFile(path, 64 * 1024);
    return read.ok() && read.data == text.toUtf8();
}

// Goes through the text once, so an added backslash or "%" is never escaped again: 50% "a" becomes
// 50%% \"a\".
QString escapedInQuotes(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    return out;
}
}  // namespace

QString unitFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
}

QString quoteExecWord(const QString& word)
{
    QString escaped = escapedInQuotes(word);
    // A separate step, because the program path and the environment share the escaping above but
    // must keep "$" single: $HOME becomes "$$HOME" here, quotes included.
    escaped.replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString quoteExecProgram(const QString& path)
{
    return QLatin1Char('"') + escapedInQuotes(path) + QLatin1Char('"');
}

// Looks at the text alone; whether a program exists at the path is not checked.
bool startableProgram(const QString& path)
{
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('"') || c == QLatin1Char('\'')
            || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

QString quoteEnvironment(const QString& assignment)
{
    return QLatin1Char('"') + escapedInQuotes(assignment) + QLatin1Char('"');
}

QString serviceText(const QString& description, const QStringList& command,
                    const QList<QPair<QString, QString>>& environment)
{
    QStringList words;
    for (const QString& w : command)
        words << (words.isEmpty() ? quoteExecProgram(w) : quoteExecWord(w));
    QString text = QStringLiteral("[Unit]\nDescription=") + description + QStringLiteral("\n\n[Service]\nType=oneshot\n");
    for (const auto& [name, value] : environment)
        text += QStringLiteral("Environment=") + quoteEnvironment(name + QLatin1Char('=') + value) + QLatin1Char('\n');
    text += QStringLiteral("ExecStart=") + words.join(QLatin1Char(' ')) + QLatin1Char('\n');
    return text;
}

QString timerText(const QString& description, const QString& onCalendar)
{
    // The [Install] section is what `enable` acts on: it links the timer into timers.target, so
    // the timer comes back with the user manager.
    return QStringLiteral("[Unit]\nDescription=") + description + QStringLiteral("\n\n[Timer]\nOnCalendar=")
        + onCalendar + QStringLiteral("\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n");
}

bool managerRunning()
{
    // Reading a property needs an answer from the manager, so the exit status is enough; the
    // version itself is not used.
    return systemctl({QStringLiteral("show"), QStringLiteral("--property=Version")}).ok;
}

bool isEnabled(const QString& name, const QString& service, const QString& timer)
{
    // The files are compared first: an enabled timer with other texts counts as not enabled, and
    // systemctl is not run for it.
    if (!unitHolds(unitPath(name, "service"), service) || !unitHolds(unitPath(name, "timer"), timer))
        return false;
    return systemctl({QStringLiteral("is-enabled"), QStringLiteral("--quiet"), name + QStringLiteral(".timer")}).ok;
}

QString install(const QString& name, const QString& service, const QString& timer)
{
    if (!QDir().mkpath(unitFolder()))
        return QStringLiteral("the folder ") + unitFolder() + QStringLiteral(" could not be made.");
    const QString servicePath = unitPath(name, "service"), timerPath = unitPath(name, "timer");
    // What stood there before (a file, a link, nothing), kept as that very
    // entry and put back when anything fails: a failure changes nothing, and
    // only what we wrote is ever removed.
    KeptEntry oldService = KeptEntry::keep(servicePath);
    KeptEntry oldTimer = KeptEntry::keep(timerPath);
    if (!oldService.ok() || !oldTimer.ok())
        return QStringLiteral("what is at the schedule's place in ") + unitFolder() + QStringLiteral(" could not be kept.");
    // Filled by the two writes and handed to restore(). When the service can't be written the
    // timer is not tried, and newTimer is still as constructed.
    WrittenIdentity newService, newTimer;
    auto restore = [&] {
        oldService.restore(newService);
        oldTimer.restore(newTimer);
        // Reloads after the old entries are back, since the manager may already have loaded the
        // new texts.
        systemctl({QStringLiteral("daemon-reload")});
    };
    if (!writeUnit(servicePath, service, &newService) || !writeUnit(timerPath, timer, &newTimer)) {
        restore();
        return QStringLiteral("the schedule could not be written to ") + unitFolder() + QLatin1Char('.');
    }
    // The manager must read the new files before it can start the timer from them; when the reload
    // fails, `enable` is skipped and r keeps the reload's message.
    SystemctlRun r = systemctl({QStringLiteral("daemon-reload")});
    if (r.ok)
        r = systemctl({QStringLiteral("enable"), QStringLiteral("--now"), name + QStringLiteral(".timer")});
    if (!r.ok) {
        restore();
        return r.message.isEmpty() ? QStringLiteral("systemd could not turn the timer on.") : r.message;
    }
    return {};
}

void remove(const QString& name)
{
    // Disabling comes first, while the unit files still exist for systemctl to work from; the
    // reload comes last, so the manager notices that they are gone.
    systemctl({QStringLiteral("disable"), QStringLiteral("--now"), name + QStringLiteral(".timer")});
    removeUnitFile(unitPath(name, "timer"));
    removeUnitFile(unitPath(name, "service"));
    systemctl({QStringLiteral("daemon-reload")});
}

}  // namespace korvane::platform::SystemdUser
