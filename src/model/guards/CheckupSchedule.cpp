#include "model/guards/CheckupSchedule.h"

#include "model/state/StateSettings.h"

namespace korvane {

namespace {
const QString kKey = QStringLiteral("checkupFrequency");
}

QString rawValue(CheckupFrequency frequency)
{
    switch (frequency) {
    case CheckupFrequency::Weekly: return QStringLiteral("weekly");
    case CheckupFrequency::Monthly: return QStringLiteral("monthly");
    case CheckupFrequency::Off: break;
    }
    return QStringLiteral("off");
}

CheckupFrequency checkupFrequency()
{
    const auto v = StateSettings::loadJson(kKey);
    const QString raw = v ? v->toString() : QString();
    for (CheckupFrequency f : {CheckupFrequency::Weekly, CheckupFrequency::Monthly})
        if (raw == rawValue(f))
            return f;
    return CheckupFrequency::Off;
}

std::optional<QString> registerCheckupTimer(CheckupFrequency frequency)
{
    if (frequency == CheckupFrequency::Off)
        return std::nullopt;
    return QStringLiteral("Scheduled check-ups aren't available yet. You can scan any time from this screen.");
}

std::optional<QString> turnOnCheckups(CheckupFrequency frequency)
{
    if (auto failure = registerCheckupTimer(frequency))
        return failure;
    StateSettings::saveJson(kKey, QJsonValue(rawValue(frequency)));
    return std::nullopt;
}

}  // namespace korvane
