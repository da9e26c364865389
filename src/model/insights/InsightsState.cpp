#include "model/insights/InsightsState.h"

#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"

namespace korvane {

InsightsState::InsightsState(AppState& app) : FeatureState(app) {}

void InsightsState::loadBigOld()
{
    // The big-and-old list itself comes with the insights feature; the media
    // search it starts runs once per scan.
    ShrinkState& shrink = app().shrink();
    if (FileNode* root = app().root(); root && !shrink.shrinkChecking() && !shrink.shrinkDidRun())
        shrink.findShrinkable(root);
}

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
