#include "views/shrink/ShrinkViews.h"

#include "model/shrink/ComparePreview.h"
#include "model/state/StateTypes.h"
#include "views/FeatureViews.h"
#include "views/shrink/PlayerModule.h"
#include "views/shrink/ShrinkComparePane.h"
#include "views/shrink/ShrinkPanel.h"
#include "views/shrink/ShrunkCompareSheet.h"

namespace korvane {

void installShrinkViews(FeatureViews& views)
{
    // The player module loads when a video comparison first makes a player;
    // if it can't, the comparison shows the loader's sentence (it throws).
    ComparePreview::playerMaker() = [](QObject* parent) { return playerModule().makePlayer(parent); };
    views.sidePanels[PanelTab::Shrink] = [](AppState& app, QWidget* parent) -> QWidget* {
        return new ShrinkPanel(app, parent);
    };
    views.comparePane = [](AppState& app, const ShrinkEntry& entry, QWidget* parent) -> QWidget* {
        return new ShrinkComparePane(app, entry, parent);
    };
    views.shrunkCompareSheet = [](AppState& app, const QList<HistoryEntry>& entries, QWidget* parent) -> QDialog* {
        if (entries.isEmpty())
            return nullptr;
        return new ShrunkCompareSheet(app, entries, parent);
    };
}

}  // namespace korvane
