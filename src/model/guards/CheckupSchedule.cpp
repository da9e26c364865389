/*
 * Maps a frequency to a timer name, the name to its unit texts, and has SystemdUser put those in
 * place. setFrequency() turns the wanted timer on before it saves the choice and removes the other
 * one, so a refusal leaves the earlier choice and its timer as they were. The hourly watch timer
 * serves the guards as well as the check-ups, so setFrequency() removes it only when check-ups are
 * off and no guard is left.
 */
#include "model/guards/CheckupSchedule.h"

#include "model/guards/FolderGuards.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/RunningApp.h"
#include "model/state/StateSettings.h"
#include "platform/SystemdUserTimers.h"

#include <QProcessEnvironment>

namespace korvane {

namespace {
const QString kFrequencyKey = QStringLiteral("checkupFrequency");

// The pointers refer to string literals, so a returned copy stays valid. onCalendar uses systemd's
// calendar syntax: "Mon *-*-* 11:00:00" is every Monday at 11:00, "*-*-01 11:00:00" the first of
// every month.
struct TimerFacts {
    const char* name;
    const char* description;
    const char* argument;
    const char* onCalendar;
};

// A name that is neither check-up timer gets the watch facts, even the empty name timerName()
// gives for Off. Pass only names from timerName() or watchTimerName(), and add a branch here for a
// new timer.
TimerFacts factsOf(const QString& name)
{
    if (name == QLatin1String("korvane-checkup-weekly"))
        return {"korvane-checkup-weekly", "Korvane weekly check-up", "--checkup", "Mon *-*-* 11:00:00"};
    if (name == QLatin1String("korvane-checkup-monthly"))
        return {"korvane-checkup-monthly", "Korvane monthly check-up", "--checkup", "*-*-01 11:00:00"};
    return {"korvane-watch", "Korvane hourly watch", "--watch", "hourly"};
}

// Nothing when the timer is on now (also when it already was); else why not.
std::optional<QString> turnOn(const QString& name)
{
    const QString executable = RunningApp::realPath();
    if (!platform::SystemdUser::startableProgram(executable))
        return QStringLiteral("Korvane is in a folder whose name holds a quote or a backslash, which the system's "
                              "timers can't start programs from. Move Korvane to another folder and try again.");
    // Both texts are built first because the enabled test takes them along with the name. A timer
    // that passes is not installed again.
    const QString service = Checkup::serviceText(name, executable);
    const QString timer = Checkup::timerText(name);
    if (platform::SystemdUser::isEnabled(name, service, timer))
        return std::nullopt;
    const QString failure = platform::SystemdUser::install(name, service, timer);
    if (failure.isEmpty())
        return std::nullopt;
    return failure;
}
}  // namespace

// These words are both the stored setting and the ending of the check-up timers' names. Changing
// one would make saved choices read as off and stop factsOf() from recognising the timer.
QString rawValue(CheckupFrequency frequency)
{
    switch (frequency) {
    case CheckupFrequency::Weekly: return QStringLiteral("weekly");
    case CheckupFrequency::Monthly: return QStringLiteral("monthly");
    case CheckupFrequency::Off: break;
    }
    return QStringLiteral("off");
}

// Only the two active values are compared, so a missing setting, one that is not text and an
// unknown word all end as Off.
CheckupFrequency checkupFrequency()
{
    const auto v = StateSettings::loadJson(kFrequencyKey);
    const QString raw = v ? v->toString() : QString();
    for (CheckupFrequency f : {CheckupFrequency::Weekly, CheckupFrequency::Monthly})
        if (raw == rawValue(f))
            return f;
    return CheckupFrequency::Off;
}

namespace Checkup {

QString timerName(CheckupFrequency frequency)
{
    return frequency == CheckupFrequency::Off ? QString()
                                              : QStringLiteral("korvane-checkup-") + rawValue(frequency);
}

QString watchTimerName()
{
    return QStringLiteral("korvane-watch");
}

QString serviceText(const QString& name, const QString& executable)
{
    const TimerFacts facts = factsOf(name);
    // The runs must find the same settings and data as the app that set them up.
    QList<QPair<QString, QString>> environment;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty variable is left out, as the XDG rules treat it like an unset one.
    for (const char* key : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const QString value = env.value(QLatin1String(key));
        if (!value.isEmpty())
            environment.append({QLatin1String(key), value});
    }
    return platform::SystemdUser::serviceText(QLatin1String(facts.description),
                                              {executable, QLatin1String(facts.argument)}, environment);
}

QString timerText(const QString& name)
{
    const TimerFacts facts = factsOf(name);
    return platform::SystemdUser::timerText(QLatin1String(facts.description), QLatin1String(facts.onCalendar));
}

std::optional<QString> cannotSchedule()
{
    if (!platform::SystemdUser::managerRunning())
        return QStringLiteral(
            "Check-ups can't be scheduled here: they need the systemd user service, which isn't running on this "
            "computer.");
    return std::nullopt;
}

std::optional<QString> setFrequency(CheckupFrequency frequency)
{
    // This applies to Off as well: without a running manager nothing is saved and no timer is
    // removed.
    if (auto blocked = cannotSchedule())
        return blocked;
    if (frequency != CheckupFrequency::Off) {
        if (const auto failure = turnOn(timerName(frequency)))
            return QStringLiteral("Your computer didn't allow the background check-up: ") + *failure;
    }
    StateSettings::saveJson(kFrequencyKey, QJsonValue(rawValue(frequency)));
    // For Weekly only the monthly timer goes, and the reverse. Off equals neither, so both are
    // removed.
    for (CheckupFrequency other : {CheckupFrequency::Weekly, CheckupFrequency::Monthly}) {
        if (other != frequency)
            platform::SystemdUser::remove(timerName(other));
    }
    if (frequency != CheckupFrequency::Off)
        ensureWatcher();
    else if (SizeGuards::all().isEmpty() && FolderGuards::all().isEmpty())
        platform::SystemdUser::remove(watchTimerName());
    return std::nullopt;
}

// Tests the manager itself, so it can be called without asking cannotSchedule() first. turnOn()
// leaves a timer that is already on alone, which makes repeated calls harmless.
void ensureWatcher()
{
    if (platform::SystemdUser::managerRunning())
        turnOn(watchTimerName());
}

}  // namespace Checkup
}  // namespace korvane
