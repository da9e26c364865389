#pragma once
// One windowed Korvane per session: the first launch owns the session-bus
// name "org.korvane.Korvane"; a later launch asks it to come forward (and
// hands it a notification action when it was started for one) and exits.
// Main thread.
#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace korvane::platform {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.korvane.Korvane")
public:
    static constexpr const char* kService = "org.korvane.Korvane";
    static constexpr const char* kPath = "/org/korvane/Korvane";

    explicit SingleInstance(QObject* parent = nullptr);
    SingleInstance(const QDBusConnection& bus, const QString& service, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name. False when another instance holds it (or no bus):
    // then forward() reaches it.
    bool claim();
    // Asks the instance holding the name to come forward, with an action
    // when one is given; false when nobody answered.
    bool forward(const QString& action = QString());

public Q_SLOTS:
    // Called over the bus by later launches.
    Q_SCRIPTABLE void Activate();
    Q_SCRIPTABLE void NotificationAction(const QString& action);

Q_SIGNALS:
    void activateRequested();
    void actionRequested(const QString& action);

private:
    QDBusConnection m_bus;
    QString m_service;
    bool m_owner = false;
};

}  // namespace korvane::platform
