#include "app/InstallFeatureViews.h"

#include "views/FeatureViews.h"
#include "views/addons/AddonsViews.h"
#include "views/apps/AppsViews.h"
#include "views/insights/InsightsViews.h"

namespace korvane {

void installFeatureViews(FeatureViews& views)
{
    // One line per area, each area's install function living in its own
    // views folder, e.g.
    //   installDuplicatesViews(views);  // views/duplicates/DuplicatesViews.h
    installInsightsViews(views);  // views/insights/InsightsViews.h
    installAppsViews(views);  // views/apps/AppsViews.h
    installAddonsViews(views);  // views/addons/AddonsViews.h
}

}  // namespace korvane
