/*
 * Stores each free-space reading with its time and compares it with an earlier one from the last
 * day. sample() does everything in one call: it drops expired samples, adds the new one and saves
 * the list before it compares, so a reading is kept even when there is nothing to report.
 */
#include "model/guards/FreeSpaceWatch.h"

#include "model/guards/GuardsClock.h"
#include "model/state/StateSettings.h"

#include <QJsonArray>
#include <cmath>

namespace korvane::FreeSpaceWatch {

namespace {
const QString kSamplesKey = QStringLiteral("freeSpaceSamples");
const QString kLastAlertKey = QStringLiteral("freeSpaceLastAlert");
constexpr double kKeepSeconds = 172'800;
constexpr double kDaySeconds = 86'400;
constexpr int64_t kDrop = 10'000'000'000;

struct Sample {
    double time = 0;
    double bytes = 0;
};

QList<Sample> loadSamples()
{
    QList<Sample> samples;
    const auto stored = StateSettings::loadJson(kSamplesKey);
    if (!stored || !stored->isArray())
        return samples;
    for (const QJsonValue& v : stored->toArray()) {
        // A sample that is not a pair of numbers cannot come from our own
        // writes; it is dropped.
        const QJsonArray pair = v.toArray();
        if (pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
            continue;
        samples.append(Sample{pair.at(0).toDouble(), pair.at(1).toDouble()});
    }
    return samples;
}
}  // namespace

std::optional<int64_t> sample(int64_t available)
{
    const double now = double(GuardsClock::now().toMSecsSinceEpoch()) / 1000.0;
    QList<Sample> samples;
    for (const Sample& s : loadSamples()) {
        if (now - s.time < kKeepSeconds)
            samples.append(s);
    }
    samples.append(Sample{now, double(available)});
    QJsonArray stored;
    for (const Sample& s : samples)
        stored.append(QJsonArray{s.time, s.bytes});
    StateSettings::saveJson(kSamplesKey, stored);

    const Sample* baseline = nullptr;
    // Samples are appended as they come, so the first one within the day is the oldest: of samples
    // 30, 20 and 2 hours old, the one from 20 hours ago is the baseline. The reading just added is
    // in the list as well, so a first call compares it with itself and finds a fall of 0.
    for (const Sample& s : samples) {
        if (now - s.time <= kDaySeconds) {
            baseline = &s;
            break;
        }
    }
    // A baseline that is not a finite whole-number range cannot come from
    // our writes either: no answer.
    if (!baseline || !std::isfinite(baseline->bytes) || std::fabs(baseline->bytes) >= 9.2e18)
        return std::nullopt;
    const int64_t drop = int64_t(baseline->bytes) - available;
    const double lastAlert = StateSettings::loadDouble(kLastAlertKey, 0);
    // From 60,000,000,000 bytes down to 49,000,000,000 the fall is 11,000,000,000 and is reported.
    // Only a reported fall sets the alert time, so small ones never delay a later report.
    if (drop >= kDrop && now - lastAlert > kDaySeconds) {
        StateSettings::saveDouble(kLastAlertKey, now);
        return drop;
    }
    return std::nullopt;
}

}  // namespace korvane::FreeSpaceWatch
