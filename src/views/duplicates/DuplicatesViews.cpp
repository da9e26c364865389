#include "views/duplicates/DuplicatesViews.h"

#include "model/state/StateTypes.h"
#include "views/FeatureViews.h"
#include "views/shrink/ShrinkPanel.h"

namespace korvane {

void installDuplicatesViews(FeatureViews& views)
{
    views.sidePanels[PanelTab::Shrink] = [](AppState& state, QWidget* parent) -> QWidget* {
        return new ShrinkPanel(state, parent);
    };
}

}  // namespace korvane
