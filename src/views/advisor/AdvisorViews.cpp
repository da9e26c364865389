/*
 * Registers the functions that build the advisor's widgets; a widget is made only when its
 * function is called, with the parent given in that call.
 */
#include "views/advisor/AdvisorViews.h"

#include "model/state/StateTypes.h"
#include "views/FeatureViews.h"
#include "views/advisor/CleanupPanel.h"
#include "views/advisor/ExplainView.h"
#include "views/advisor/RulesSettings.h"

namespace korvane {

void installAdvisorViews(FeatureViews& views)
{
    views.sidePanels[PanelTab::Cleanup] = [](AppState& app, QWidget* parent) -> QWidget* {
        return new CleanupPanel(app, parent);
    };
    views.explainView = [](AppState& app, FileNode* node, QWidget* parent) -> QWidget* {
        return new ExplainView(app, node, parent);
    };
    // The Clean Up panel's rules link posts this same "rules" name with OpenSettings, so the two
    // must change together.
    views.settingsTabs[QStringLiteral("rules")] = [](AppState& app, QWidget* parent) -> QWidget* {
        return new RulesSettings(app, parent);
    };
}

}  // namespace korvane
