#include "app/InstallFeatureViews.h"

#include "views/FeatureViews.h"
#include "views/insights/InsightsViews.h"
#include "views/apps/AppsViews.h"

namespace korvane {

void installFeatureViews(FeatureViews& views)
{
    // One line per area, each area's install function living in its own
    // views folder, e.g.
    //   installDuplicatesViews(views);  // views/duplicates/DuplicatesViews.h
    installInsightsViews(views);  // views/insights/InsightsViews.h
    installAppsViews(views);  // views/apps/AppsViews.h
}

}  // namespace korvane
