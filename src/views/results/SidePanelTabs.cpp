/*
 * Turns a tab's potential into its segment's texts and picks the load a newly selected tab needs,
 * all without state of its own; 999999 shows no figure, 1000000 does.
 */
#include "views/results/SidePanelTabs.h"

#include "model/scan/Fmt.h"
#include "model/state/AppState.h"

namespace korvane::SidePanelTabs {

QString secondLine(int64_t potential)
{
    return potential >= kShownPotential ? Fmt::bytes(potential) : QStringLiteral(" ");
}

QString toolTip(PanelTab tab, int64_t potential)
{
    if (potential < kShownPotential)
        return rawValue(tab);
    return rawValue(tab) + QStringLiteral(": up to ") + Fmt::bytes(potential) + QStringLiteral(" to free");
}

// A tab whose load already ran gives Nothing, as do all other tabs.
FirstVisit firstVisit(PanelTab now, bool appsDidRun, bool bigDidRun)
{
    if (now == PanelTab::Apps && !appsDidRun)
        return FirstVisit::LoadApps;
    if (now == PanelTab::BigOld && !bigDidRun)
        return FirstVisit::LoadBigOld;
    return FirstVisit::Nothing;
}

}  // namespace korvane::SidePanelTabs
