#include "model/cloud/CloudState.h"

namespace korvane {

CloudState::CloudState(AppState& app) : FeatureState(app) {}

void CloudState::releaseFetched()
{
    // No cloud client here keeps on-demand copies to give back, so there is
    // nothing to evict; the list is simply emptied.
    cloudFetched.clear();
}

void CloudState::reset()
{
    releaseFetched();
    cloudDrive.set(std::nullopt);
}

}  // namespace korvane
