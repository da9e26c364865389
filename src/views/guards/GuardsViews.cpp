/*
 * Registers two factories that build their view only when called. The sheet's factory answers null
 * for a null node, so its caller must test the result before using it.
 */
#include "views/guards/GuardsViews.h"

#include "views/FeatureViews.h"
#include "views/guards/CheckupSettings.h"
#include "views/guards/PreventSheet.h"

namespace korvane {

void installGuardsViews(FeatureViews& views)
{
    views.settingsTabs[QStringLiteral("checkups")] = [](AppState& app, QWidget* parent) -> QWidget* {
        return new CheckupSettings(app, parent);
    };
    views.preventSheet = [](AppState& app, FileNode* node, QWidget* parent) -> QDialog* {
        return node ? new PreventSheet(app, node, parent) : nullptr;
    };
}

}  // namespace korvane
