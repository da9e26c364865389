/*
 * Registers one factory function for each of two side-panel tabs, so a panel is constructed only
 * when its factory is called, with the given state and parent.
 */
#include "views/insights/InsightsViews.h"

#include "model/state/StateTypes.h"
#include "views/FeatureViews.h"
#include "views/insights/BigOldPanel.h"
#include "views/insights/GlancePanel.h"

namespace korvane {

void installInsightsViews(FeatureViews& views)
{
    views.sidePanels[PanelTab::Glance] = [](AppState& app, QWidget* parent) -> QWidget* {
        return new GlancePanel(app, parent);
    };
    views.sidePanels[PanelTab::BigOld] = [](AppState& app, QWidget* parent) -> QWidget* {
        return new BigOldPanel(app, parent);
    };
}

}  // namespace korvane
