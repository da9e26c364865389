/*
 * Registers the function that makes an AppsPanel for the Apps tab; each call makes a new panel
 * under the given parent.
 */
#include "views/apps/AppsViews.h"

#include "model/state/StateTypes.h"
#include "views/FeatureViews.h"
#include "views/apps/AppsPanel.h"
#include "views/apps/UninstallSheet.h"

namespace korvane {

void installAppsViews(FeatureViews& views)
{
    views.sidePanels[PanelTab::Apps] = [](AppState& state, QWidget* parent) -> QWidget* {
        return new AppsPanel(state, parent);
    };
}

}  // namespace korvane
