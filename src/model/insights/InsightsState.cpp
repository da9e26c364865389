#include "model/insights/InsightsState.h"

namespace korvane {

InsightsState::InsightsState(AppState& app) : FeatureState(app) {}

void InsightsState::loadBigOld() {}

void InsightsState::loadInsights() {}

void InsightsState::reset()
{
    bigItems.set({});
    bigDidRun.set(false);
    insights.set(std::nullopt);
    insightsError.set(std::nullopt);
    bigSelected.set({});
}

void InsightsState::forget(const Covered& covered)
{
    QList<BigItem> big;
    for (const BigItem& b : bigItems()) {
        if (!covered(b.node))
            big.append(b);
    }
    bigItems.set(big);
}

void InsightsState::heldNodes(QList<FileNode*>& out) const
{
    for (const BigItem& b : bigItems())
        out.append(b.node);
    if (insights())
        out.append(insights()->top);
}

}  // namespace korvane
