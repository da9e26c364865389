#include "app/InstallFeatureViews.h"

#include "views/FeatureViews.h"
#include "views/addons/AddonsViews.h"

namespace korvane {

void installFeatureViews(FeatureViews& views)
{
    // One line per area, each area's install function living in its own
    // views folder, e.g.
    //   installDuplicatesViews(views);  // views/duplicates/DuplicatesViews.h
    // No area brings views of its own yet: every slot stays empty and the
    // windows show their honest empty states.
    installAddonsViews(views);  // views/addons/AddonsViews.h
}

}  // namespace korvane
