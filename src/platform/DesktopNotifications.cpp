#include "platform/DesktopNotifications.h"

#include "platform/NotificationClicks.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

namespace korvane::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// A server that reads markup in bodies would take "<a href=…>" or "<img src=…>"
// from a text an add-on or a file name supplied as markup; such a body is
// escaped so it shows exactly as written.
QString notificationBodyFor(const QDBusConnection& bus, const QString& body)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> caps = bus.call(ask, QDBus::BlockWithGui, 2000);
    if (caps.isValid() && !caps.value().contains(QStringLiteral("body-markup")))
        return body;
    QString escaped = body;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}
}  // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject* parent)
    : FreedesktopNotifications(QDBusConnection::sessionBus(), parent)
{
}

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : DesktopNotifications(parent), m_bus(bus)
{
}

// The server's clicks and closings matter only for what this object has
// posted, so it listens from its first notification on. Each subscription
// waits for the bus to name the server's owner: made at once, they held up
// the window's start by about a millisecond.
void FreedesktopNotifications::listen()
{
    if (m_listening)
        return;
    m_listening = true;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

bool FreedesktopNotifications::isAllowed()
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    return m_bus.interface()->isServiceRegistered(kService).value();
}

void FreedesktopNotifications::post(const QString& id, const QString& title, const QString& body,
                                    const QString& action)
{
    if (!isAllowed())
        return;
    // Before the server can answer: its click may follow its reply at once.
    listen();
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // A background run's notification under this id is replaced too.
    const uint replaces = m_serverIds.contains(id) ? m_serverIds.value(id)
                                                   : NotificationRecords::serverIdFor(id).value_or(0u);
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Open")};
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    msg << QStringLiteral("Korvane") << replaces << QString() << title << notificationBodyFor(m_bus, body) << actions << hints
        << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(msg), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, action](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint> reply = *w;
        if (!reply.isError()) {
            m_serverIds.insert(id, reply.value());
            m_actions.insert(reply.value(), action);
            // A click may come after this process has ended; the running
            // application finds the action here.
            NotificationRecords::record(reply.value(), action);
            NotificationRecords::rememberServerId(id, reply.value());
        }
        w->deleteLater();
    });
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString& key)
{
    const auto it = m_actions.constFind(serverId);
    if (it == m_actions.constEnd() || key != QLatin1String("default"))
        return;
    Q_EMIT actionInvoked(it.value());
}

void FreedesktopNotifications::onClosed(uint serverId, uint)
{
    m_actions.remove(serverId);
}

std::shared_ptr<DesktopNotifications> makeDesktopNotifications()
{
    return std::make_shared<FreedesktopNotifications>();
}

}  // namespace korvane::platform
