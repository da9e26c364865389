// Which side-panel tabs a scan offers, what the Shrink tab compares, and the
// way back to the start screen.
#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"

namespace korvane {

QList<PanelTab> AppState::panelTabs() const
{
    QList<PanelTab> offered;
    for (PanelTab tab : allPanelTabs()) {
        if (tab == PanelTab::Apps && cloudDrive())
            continue;  // a cloud drive holds no applications
        if (tab == PanelTab::Addons && m_addons->tabs().isEmpty())
            continue;
        offered.append(tab);
    }
    return offered;
}

std::optional<ShrinkInfo::Kind> AppState::shrinkCompareKind() const
{
    if (panelTab() != PanelTab::Shrink || shrinkTab().part != ShrinkTab::Part::Files)
        return std::nullopt;
    // Audio has no side-by-side comparison.
    if (shrinkTab().kind == ShrinkInfo::Kind::Audio)
        return std::nullopt;
    return shrinkTab().kind;
}

std::optional<ShrinkEntry> AppState::shrinkCompareEntry() const
{
    const auto kind = shrinkCompareKind();
    if (!kind)
        return std::nullopt;
    std::optional<ShrinkEntry> first;
    for (const ShrinkEntry& entry : shrinkItems()) {
        if (entry.info.kind != *kind)
            continue;
        // An online-only file cannot be estimated but can still be compared.
        if (!entry.info.onlineOnly && estimate(entry) < 1)
            continue;
        if (shrinkPreviewID() && entry.id == *shrinkPreviewID())
            return entry;
        if (!first)
            first = entry;
    }
    return first;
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
