#pragma once
// Requests between parts of the running application, by name, with a small
// map of details (the clicked notification's "action", window requests).
// One shared instance; main thread only.
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace korvane {

// Posted when the person clicks a desktop notification; userInfo["action"]
// holds the notification's action ("review-checkup", "open-results").
inline constexpr const char* kNotificationAction = "korVaneNotificationAction";

class InAppNotifications : public QObject {
    Q_OBJECT
public:
    static InAppNotifications& instance();
    void post(const QString& name, const QVariantMap& userInfo = {}) { Q_EMIT posted(name, userInfo); }

Q_SIGNALS:
    void posted(const QString& name, const QVariantMap& userInfo);
};

}  // namespace korvane
