/*
 * Moves the tour along by writing tourStep, where an empty value means no tour is showing, and
 * saves a flag at the end that tourSeen reads back.
 */
#include "model/state/AppStateTour.h"

#include "model/state/AppState.h"
#include "model/state/StateSettings.h"

namespace korvane {

namespace {
const QString kTourSeen = QStringLiteral("tourSeen");
}

void showTour(AppState& state)
{
    if (state.phase() != Phase::Results)
        return;
    state.panelTab.set(PanelTab::Glance);
    state.tourStep.set(TourStep::Map);
}

void advanceTour(AppState& state)
{
    if (!state.tourStep())
        return;
    switch (*state.tourStep()) {
    case TourStep::Map: state.tourStep.set(TourStep::Overview); return;
    case TourStep::Overview: state.tourStep.set(TourStep::Tabs); return;
    case TourStep::Tabs: endTour(state); return;
    }
}

void endTour(AppState& state)
{
    if (state.tourStep())
        state.tourStep.set(std::nullopt);
    // Saved even when no step is showing.
    StateSettings::saveJson(kTourSeen, QJsonValue(true));
}

bool tourSeen()
{
    const auto v = StateSettings::loadJson(kTourSeen);
    // A missing or non-boolean value counts as not seen.
    return v && v->toBool(false);
}

}  // namespace korvane
