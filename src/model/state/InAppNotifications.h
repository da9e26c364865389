#pragma once
// Requests between parts of the running application, each named by an
// InAppEvent, with a small map of details (the clicked notification's
// "action"). The names of the application's windows live here too, so every
// name one part may ask another for is in this one place. Each keeps its raw
// string for anything exchanged with the outside (the automation mode's
// commands, add-ons); decoding an unknown string gives nothing.
// One shared instance; main thread only.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace korvane {

enum class InAppEvent {
    // The person clicked a desktop notification; userInfo["action"] holds its
    // action ("review-checkup", "open-results").
    NotificationAction,
    OpenAddons,        // show the "Add-ons" window
    OpenGooglePhotos,  // show the "Google Photos" window
    OpenSettings,      // show the settings window; userInfo["tab"] names a tab
    CloudGuide,        // bring the start screen's cloud drives into view
    Hop,               // one press in the hop mini game (automation "hop")
    SelectAddon,       // the "Add-ons" window selects the add-on whose id is userInfo["object"]
    GooglePhotosTab,   // the "Google Photos" window shows the tab named by userInfo["object"] ("big", …)
};
QString rawValue(InAppEvent e);
std::optional<InAppEvent> inAppEventFromRaw(const QString& raw);

// The application's windows besides the main window, each open at most once.
enum class AppWindow { Addons, GooglePhotos };
QString rawValue(AppWindow w);

class InAppNotifications : public QObject {
    Q_OBJECT
public:
    static InAppNotifications& instance();
    void post(InAppEvent event, const QVariantMap& userInfo = {}) { Q_EMIT posted(event, userInfo); }

Q_SIGNALS:
    void posted(korvane::InAppEvent event, const QVariantMap& userInfo);
};

}  // namespace korvane
