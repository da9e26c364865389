/*
 * Maps side-panel tabs to their titles and back through one table indexed by the enum's numeric
 * value, so the titles must stand in the order PanelTab declares.
 */
#include "model/state/StateTypes.h"

#include <array>

namespace korvane {

namespace {
constexpr std::array<const char*, 6> kTabs = {"Overview", "Clean Up", "Shrink", "Worth a Look", "Apps", "Add-ons"};
}  // namespace

QString rawValue(PanelTab tab) { return QString::fromUtf8(kTabs[size_t(tab)]); }

std::optional<PanelTab> panelTabFromRaw(const QString& raw)
{
    // The match is exact: "Shrink" gives index 2, PanelTab::Shrink, while "shrink" gives nothing.
    for (size_t i = 0; i < kTabs.size(); ++i) {
        if (raw == QLatin1String(kTabs[i]))
            return PanelTab(i);
    }
    return std::nullopt;
}

QList<PanelTab> allPanelTabs()
{
    return {PanelTab::Glance, PanelTab::Cleanup, PanelTab::Shrink, PanelTab::BigOld, PanelTab::Apps, PanelTab::Addons};
}


}  // namespace korvane
