// Which side-panel tabs a scan offers, and the way back to the start screen.
#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"
#include "model/state/FeatureState.h"

#include <algorithm>

namespace korvane {

QList<PanelTab> AppState::panelTabs() const
{
    QList<PanelTab> offered;
    for (PanelTab tab : allPanelTabs()) {
        if (!std::all_of(m_parts.begin(), m_parts.end(), [tab](const FeatureState* p) { return p->offersTab(tab); }))
            continue;
        if (tab == PanelTab::Addons && m_addons->tabs().isEmpty())
            continue;
        offered.append(tab);
    }
    return offered;
}

void AppState::backToStart()
{
    if (m_scanner)
        m_scanner->setCancelled(true);
    // The handle stays for identity checks elsewhere only while a scan is
    // current; leaving drops it so a late result is recognised as stale.
    m_scanner.reset();
    resetResults();
    refreshVolumes();
    if (phase() != Phase::Start)
        phase.set(Phase::Start);
}

}  // namespace korvane
