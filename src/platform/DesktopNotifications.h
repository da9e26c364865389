#pragma once
// Desktop notifications behind a plain interface: the real one speaks
// org.freedesktop.Notifications over the session bus; tests use a fake.
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

namespace korvane::platform {

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Whether notifications can be shown now (a notification server answers).
    virtual bool isAllowed() = 0;
    // Asks for permission where the desktop has such a thing; answers ignored.
    virtual void requestPermission() {}
    // Posts a notification with its default action carrying `action`
    // ("open-results", "review-checkup"); a later post under the same `id`
    // replaces the earlier one, also one a background run posted. Errors are
    // ignored.
    virtual void post(const QString& id, const QString& title, const QString& body, const QString& action) = 0;

Q_SIGNALS:
    // The person clicked a notification that carried this action.
    void actionInvoked(const QString& action);
};

class FreedesktopNotifications : public DesktopNotifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject* parent = nullptr);
    // On a given bus (tests use a private one).
    FreedesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);
    bool isAllowed() override;
    void post(const QString& id, const QString& title, const QString& body, const QString& action) override;

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString& key);
    void onClosed(uint serverId, uint reason);

private:
    void listen();

    QDBusConnection m_bus;
    bool m_listening = false;
    QHash<QString, uint> m_serverIds;     // our id → the server's id (for replacing)
    QHash<uint, QString> m_actions;       // the server's id → our action
};

std::shared_ptr<DesktopNotifications> makeDesktopNotifications();

}  // namespace korvane::platform
