#pragma once
// The side panel's tab row decided without a window: each tab's potential
// (the space it could free), its second line, its tooltip, and the tabs a
// first visit starts loading.
#include "model/state/StateTypes.h"

#include <QString>
#include <cstdint>

namespace korvane {
class AppState;

namespace SidePanelTabs {

// Potentials below this show no figure.
inline constexpr int64_t kShownPotential = 1000000;

// The green second line: the formatted potential, or a single space.
QString secondLine(int64_t potential);
// The tab name, or "<name>: up to <potential> to free".
QString toolTip(PanelTab tab, int64_t potential);

// What a change of the selected tab starts: the apps list on the first visit
// to Apps, the big-and-old search on the first visit to Worth a Look.
enum class FirstVisit { Nothing, LoadApps, LoadBigOld };
FirstVisit firstVisit(PanelTab now, bool appsDidRun, bool bigDidRun);

}  // namespace SidePanelTabs
}  // namespace korvane
