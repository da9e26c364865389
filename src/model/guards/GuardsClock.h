#pragma once
// The one clock of the guards and the background runs: the snapshot and
// summary dates, the trim note, the folder guards' cut-off and the free-space
// samples all ask it, so tests can set the time (file birth times cannot be
// backdated, so the cut-off must move instead). Thread-safe.
#include <QDateTime>
#include <functional>

namespace korvane::GuardsClock {

QDateTime now();
// Replaces the clock (an empty function restores the real one).
void setForTesting(std::function<QDateTime()> clock);

}  // namespace korvane::GuardsClock
