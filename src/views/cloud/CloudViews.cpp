/*
 * Sets the cloud banner factory in FeatureViews, so a caller with a drive gets a CloudBanner for
 * it.
 */
#include "views/cloud/CloudViews.h"

#include "views/FeatureViews.h"
#include "views/cloud/CloudBanner.h"

namespace korvane {

void installCloudViews(FeatureViews& views)
{
    views.cloudBanner = [](AppState&, const CloudDrive& drive, QWidget* parent) -> QWidget* {
        return new CloudBanner(drive, parent);
    };
}

}  // namespace korvane
