#include "model/apps/AppsState.h"

namespace korvane {

AppsState::AppsState(AppState& app) : FeatureState(app) {}

void AppsState::loadApps() {}

void AppsState::reset()
{
    apps.set({});
    appLeftovers.set({});
    appLeftoverSelected.set({});
    appsDidRun.set(false);
    appsLoading.set(false);
}

}  // namespace korvane
