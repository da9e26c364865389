#include "model/guards/Alerts.h"

#include "model/state/StateSettings.h"

#include <QJsonObject>

namespace korvane::Alerts {

namespace {
const QString kAlertedKey = QStringLiteral("growthAlerted");
constexpr int64_t kAgainAfter = 5'000'000'000;
}  // namespace

bool shouldAlert(const QString& path, int64_t size)
{
    // Anything but an object of numbers reads as empty and is replaced at
    // the next allowed alert.
    QJsonObject alerted;
    if (const auto stored = StateSettings::loadJson(kAlertedKey); stored && stored->isObject()) {
        alerted = stored->toObject();
        for (auto it = alerted.constBegin(); it != alerted.constEnd(); ++it) {
            if (!it.value().isDouble()) {
                alerted = {};
                break;
            }
        }
    }
    const QJsonValue last = alerted.value(path);
    if (last.isDouble() && size - int64_t(last.toDouble()) < kAgainAfter)
        return false;
    alerted.insert(path, double(size));
    StateSettings::saveJson(kAlertedKey, alerted);
    return true;
}

}  // namespace korvane::Alerts
