/*
 * Fills the slots of FeatureViews with functions that build the add-on widgets on demand, so the
 * code using those slots needs none of these classes.
 */
#include "views/addons/AddonsViews.h"

#include "model/state/StateTypes.h"
#include "views/FeatureViews.h"
#include "views/addons/AddonApprovalSheet.h"
#include "views/addons/AddonTabsPanel.h"
#include "views/addons/AddonsSettings.h"
#include "views/addons/AddonsView.h"

namespace korvane {

void installAddonsViews(FeatureViews& views)
{
    views.addonApprovalSheet = [](AppState& app, const AddonApproval& approval, QWidget* parent) -> QDialog* {
        return new AddonApprovalSheet(app, approval, parent);
    };
    views.sidePanels[PanelTab::Addons] = [](AppState& app, QWidget* parent) -> QWidget* {
        return new AddonTabsPanel(app, parent);
    };
    views.addonsView = [](AppState& app, QWidget* parent) -> QWidget* { return new AddonsView(app, parent); };
    // Done here and not in the view, because a request has to be caught before the first Add-ons
    // window exists.
    AddonsView::keepSelectionRequests();
    views.settingsTabs[QStringLiteral("addons")] = [](AppState& app, QWidget* parent) -> QWidget* {
        return new AddonsSettings(app, parent);
    };
}

}  // namespace korvane
