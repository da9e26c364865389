/*
 * Uses ownership of a bus name to tell the first instance from later ones. claim() takes the name
 * and exports this object; when it returns false, forward() calls the owner's slots, which pass
 * the request on as signals.
 */
#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace korvane::platform {

SingleInstance::SingleInstance(QObject* parent)
    : SingleInstance(QDBusConnection::sessionBus(), QString::fromLatin1(kService), parent)
{
}

SingleInstance::SingleInstance(const QDBusConnection& bus, const QString& service, QObject* parent)
    : QObject(parent), m_bus(bus), m_service(service)
{
}

SingleInstance::~SingleInstance()
{
    // Set only once both registrations succeeded, so an instance that merely forwarded releases
    // nothing.
    if (m_owner) {
        m_bus.unregisterObject(QString::fromLatin1(kPath));
        m_bus.unregisterService(m_service);
    }
}

bool SingleInstance::claim()
{
    if (!m_bus.isConnected())
        return false;
    if (!m_bus.registerService(m_service))
        return false;
    m_owner = m_bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportScriptableSlots);
    // A name kept without its object would block other launches while answering none of their
    // calls.
    if (!m_owner)
        m_bus.unregisterService(m_service);
    return m_owner;
}

bool SingleInstance::forward(const QString& action)
{
    if (!m_bus.isConnected())
        return false;
    // The interface stays kService even when m_service differs, as the class info fixes it.
    QDBusMessage call = action.isEmpty()
        ? QDBusMessage::createMethodCall(m_service, QString::fromLatin1(kPath), QString::fromLatin1(kService),
                                         QStringLiteral("Activate"))
        : QDBusMessage::createMethodCall(m_service, QString::fromLatin1(kPath), QString::fromLatin1(kService),
                                         QStringLiteral("NotificationAction"));
    if (!action.isEmpty())
        call << action;
    // Blocks for up to five seconds; a timeout comes back as an error message, hence false.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Activate()
{
    Q_EMIT activateRequested();
}

void SingleInstance::NotificationAction(const QString& action)
{
    Q_EMIT actionRequested(action);
}

}  // namespace korvane::platform
