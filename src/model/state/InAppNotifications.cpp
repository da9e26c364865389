/*
 * Turns events and windows into raw strings, reads event strings back, and holds the shared
 * sender; one table serves both directions for events.
 */
#include "model/state/InAppNotifications.h"

#include <array>

namespace korvane {

namespace {
// In InAppEvent order.
constexpr std::array<const char*, 8> kInAppEventNames{
    "korVaneNotificationAction", "korvane.openAddons", "korvane.openGooglePhotos", "korvane.openSettings",
    "korvane.cloudGuide",        "korvane.hop",        "korvane.selectAddon",      "korvane.gphotosTab"};
}  // namespace

QString rawValue(InAppEvent e)
{
    // The enumerator is the index, unchecked: Hop is 5 and gives "korvane.hop", so enum and table
    // must change together.
    return QLatin1String(kInAppEventNames[size_t(e)]);
}

std::optional<InAppEvent> inAppEventFromRaw(const QString& raw)
{
    for (size_t i = 0; i < kInAppEventNames.size(); ++i) {
        // The comparison is exact, including case.
        if (raw == QLatin1String(kInAppEventNames[i]))
            return InAppEvent(i);
    }
    return std::nullopt;
}

QString rawValue(AppWindow w)
{
    return w == AppWindow::Addons ? QStringLiteral("addons") : QStringLiteral("googlePhotos");
}

InAppNotifications& InAppNotifications::instance()
{
    static InAppNotifications* center = new InAppNotifications();  // lives for the process
    return *center;
}

}  // namespace korvane
