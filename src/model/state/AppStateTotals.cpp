// The derived totals the side panel shows with its tab names, and the
// freed-bytes totals.
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/FeatureState.h"
#include "model/state/StateSettings.h"

namespace korvane {

namespace {
constexpr int64_t kTitleAmountMin = 1'000'000;

QString withAmount(const QString& base, int64_t amount)
{
    if (amount < kTitleAmountMin)
        return base;
    return base + QStringLiteral(" · ") + Fmt::bytes(amount);
}
}  // namespace

int64_t AppState::potential(PanelTab tab) const
{
    int64_t sum = 0;
    for (const FeatureState* part : m_parts)
        sum += part->potential(tab);
    return sum;
}

QString AppState::title(PanelTab tab) const
{
    // Only tabs with something to win back carry an amount.
    return withAmount(rawValue(tab), potential(tab));
}

void AppState::countFreed(const CleanResult& result)
{
    if (result.freed <= 0 || countedResults.contains(result.id))
        return;
    countedResults.insert(result.id);
    addFreed(result.freed);
}

void AppState::addFreed(int64_t bytes)
{
    totalFreed.set(std::max<int64_t>(0, totalFreed() + bytes));
    sessionFreed.set(std::max<int64_t>(0, sessionFreed() + bytes));
    StateSettings::saveDouble(QStringLiteral("totalFreed"), double(totalFreed()));
}

}  // namespace korvane
