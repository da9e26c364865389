#include "app/InstallFeatureViews.h"

#include "views/FeatureViews.h"
#include "views/addons/AddonsViews.h"
#include "views/advisor/AdvisorViews.h"
#include "views/apps/AppsViews.h"
#include "views/cloud/CloudViews.h"
#include "views/duplicates/DuplicatesViews.h"
#include "views/guards/GuardsViews.h"
#include "views/insights/InsightsViews.h"
#include "views/photos/PhotosViews.h"
#include "views/shrink/ShrinkViews.h"

namespace korvane {

void installFeatureViews(FeatureViews& views)
{
    // One line per area, each area's install function living in its own
    // views folder; a slot no area fills keeps its honest empty state.
    installAddonsViews(views);  // views/addons/AddonsViews.h
    installAdvisorViews(views);  // views/advisor/AdvisorViews.h
    installAppsViews(views);  // views/apps/AppsViews.h
    installCloudViews(views);  // views/cloud/CloudViews.h
    installDuplicatesViews(views);  // views/duplicates/DuplicatesViews.h
    installGuardsViews(views);  // views/guards/GuardsViews.h
    installInsightsViews(views);  // views/insights/InsightsViews.h
    installPhotosViews(views);  // views/photos/PhotosViews.h
    installShrinkViews(views);  // views/shrink/ShrinkViews.h
}

}  // namespace korvane
