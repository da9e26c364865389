// The derived totals the side panel shows with its tab names, and the
// freed-bytes totals.
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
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

int64_t AppState::cleanUpPotential() const
{
    int64_t sum = 0;
    for (const Suggestion& s : suggestions()) {
        // Nested suggestions each count their full size, as listed.
        if (s.verdict != Verdict::Keep && effectiveAction(s) != CleanAction::None)
            sum += s.node->size;
    }
    return sum;
}

int64_t AppState::estimate(const ShrinkEntry& entry) const
{
    return entry.info.estimate(videoShrink(), photoShrink(), audioShrink());
}

int64_t AppState::shrinkPotential(ShrinkInfo::Kind kind) const
{
    int64_t sum = 0;
    for (const ShrinkEntry& e : shrinkItems()) {
        if (e.info.kind == kind)
            sum += std::max<int64_t>(0, estimate(e));
    }
    return sum;
}

int64_t AppState::compressPotential() const
{
    int64_t sum = 0;
    for (const CompressFolder& f : compressItems())
        sum += f.compressible * 4 / 10;  // cut to whole bytes per folder
    return sum;
}

int64_t AppState::dupReclaimable() const
{
    int64_t sum = 0;
    for (const DuplicateGroup& g : dupGroups()) {
        if (g.verified)
            sum += g.reclaimable;
    }
    return sum;
}

QString AppState::title(PanelTab tab) const
{
    switch (tab) {
    case PanelTab::Cleanup:
        return withAmount(QStringLiteral("Clean Up"), cleanUpPotential());
    case PanelTab::Shrink:
        return withAmount(QStringLiteral("Shrink"), shrinkPotential(ShrinkInfo::Kind::Video) +
                                                        shrinkPotential(ShrinkInfo::Kind::Photo) +
                                                        shrinkPotential(ShrinkInfo::Kind::Audio) +
                                                        compressPotential() + dupReclaimable());
    default:
        return rawValue(tab);
    }
}

void AppState::addFreed(int64_t bytes)
{
    totalFreed.set(std::max<int64_t>(0, totalFreed() + bytes));
    sessionFreed.set(std::max<int64_t>(0, sessionFreed() + bytes));
    StateSettings::saveDouble(QStringLiteral("totalFreed"), double(totalFreed()));
}

}  // namespace korvane
