#include "views/addons/AddonsViews.h"

#include "views/FeatureViews.h"
#include "views/addons/AddonApprovalSheet.h"

namespace korvane {

void installAddonsViews(FeatureViews& views)
{
    views.addonApprovalSheet = [](AppState& app, const AddonApproval& approval, QWidget* parent) -> QDialog* {
        return new AddonApprovalSheet(app, approval, parent);
    };
}

}  // namespace korvane
