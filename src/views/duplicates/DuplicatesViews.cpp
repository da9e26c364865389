/*
 * Fills two slots of FeatureViews with lambdas that build the panels. Nothing is created here: a
 * widget is built when its slot is called, under the given parent.
 */
#include "views/duplicates/DuplicatesViews.h"

#include "views/FeatureViews.h"
#include "views/duplicates/CompressFoldersView.h"
#include "views/duplicates/DuplicatesPanel.h"

namespace korvane {

void installDuplicatesViews(FeatureViews& views)
{
    views.compressFoldersPanel = [](AppState& app, QWidget* parent) -> QWidget* {
        return new CompressFoldersView(app, parent);
    };
    views.duplicatesPanel = [](AppState& app, QWidget* parent) -> QWidget* { return new DuplicatesPanel(app, parent); };
}

}  // namespace korvane
