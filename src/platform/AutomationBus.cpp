/*
 * Serves two D-Bus methods, each taking one text, through a virtual object and passes accepted
 * calls to one of two handlers. open() registers the object first and the bus name second, and
 * takes the object back if the name cannot be had. Each call then passes through handleMessage(),
 * which has callerAllowed() compare the sender's account with the own one before it looks at the
 * arguments. Account answers are cached by sender in m_uids, so the lookup behind them runs once
 * per sender until setUidLookup() swaps it.
 */
#include "platform/AutomationBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>

#include <unistd.h>

namespace korvane::platform {

// "do" is a C++ keyword, so the messages are taken apart by hand.
class AutomationBusObject : public QDBusVirtualObject {
public:
    explicit AutomationBusObject(AutomationBus& owner) : m_owner(owner) {}

    // Only describes the methods to tools that ask. Calls are routed by the names compared in
    // handleMessage(), so a change there has to be repeated in this text.
    QString introspect(const QString&) const override
    {
        return QStringLiteral("  <interface name=\"com.korvane.test\">\n"
                              "    <method name=\"do\"><arg name=\"command\" type=\"s\" direction=\"in\"/></method>\n"
                              "    <method name=\"snapshot\"><arg name=\"request\" type=\"s\" direction=\"in\"/></method>\n"
                              "  </interface>\n");
    }

    // True means the call was dealt with, also when it was refused with an error. False leaves the
    // answer to Qt.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString iface = message.interface();
        // D-Bus lets a caller leave the interface out; such a call is matched by its method name
        // alone.
        if (!iface.isEmpty() && iface != QLatin1String(AutomationBus::kInterface))
            return false;
        const QString member = message.member();
        const bool isDo = member == QLatin1String("do");
        if (!isDo && member != QLatin1String("snapshot"))
            return false;
        if (!m_owner.callerAllowed(message.service())) {
            answer(message, connection,
                   message.createErrorReply(QDBusError::AccessDenied,
                                            QStringLiteral("Only the account running Korvane can drive it.")));
            return true;
        }
        const QVariantList args = message.arguments();
        // The count alone is not enough: a single integer also has size 1, but its signature is
        // "i", so it is refused.
        if (args.size() != 1 || message.signature() != QLatin1String("s")) {
            answer(message, connection,
                   message.createErrorReply(QDBusError::InvalidArgs,
                                            QStringLiteral("Send exactly one text.")));
            return true;
        }
        const QString text = args.first().toString();
        const AutomationBus::Handler& work = isDo ? m_owner.m_onDo : m_owner.m_onSnapshot;
        // An empty handler is skipped, and the caller still gets the empty reply.
        if (work)
            work(text);
        answer(message, connection, message.createReply());
        return true;
    }

private:
    static void answer(const QDBusMessage& call, const QDBusConnection& connection, const QDBusMessage& reply)
    {
        if (call.isReplyRequired())
            QDBusConnection(connection).send(reply);
    }

    AutomationBus& m_owner;
};

AutomationBus::AutomationBus(const QDBusConnection& bus, Handler onDo, Handler onSnapshot)
    : m_bus(bus), m_onDo(std::move(onDo)), m_onSnapshot(std::move(onSnapshot)), m_ownUid(::getuid())
{
    // Capturing this is sound because the class cannot be copied or moved. Each failure ends as
    // nullopt, which callerAllowed() treats as a refusal.
    m_lookup = [this](const QString& sender) -> std::optional<unsigned> {
        QDBusConnectionInterface* daemon = m_bus.interface();
        if (!daemon)
            return std::nullopt;
        const QDBusReply<uint> reply = daemon->serviceUid(sender);
        if (!reply.isValid())
            return std::nullopt;
        return reply.value();
    };
}

AutomationBus::~AutomationBus()
{
    // A failed open() has already cleaned up. m_object is still alive here, since members are
    // destroyed after this body.
    if (m_open) {
        m_bus.unregisterService(QString::fromLatin1(kService));
        m_bus.unregisterObject(QString::fromLatin1(kPath));
    }
}

void AutomationBus::setUidLookup(UidLookup lookup)
{
    m_lookup = std::move(lookup);
    // The cached accounts came from the earlier lookup and would otherwise outlive it.
    m_uids.clear();
}

bool AutomationBus::open(QString* error)
{
    if (m_open)
        return true;
    if (!m_bus.isConnected()) {
        if (error)
            *error = QStringLiteral("No session bus, so the automation channel is off.");
        return false;
    }
    // The object is in place before the name is visible, so a client that finds the name also
    // finds the object.
    m_object = std::make_unique<AutomationBusObject>(*this);
    if (!m_bus.registerVirtualObject(QString::fromLatin1(kPath), m_object.get())) {
        m_object.reset();
        if (error)
            *error = QStringLiteral("The automation object could not be served on the session bus.");
        return false;
    }
    // No queueing and no replacing: a second automation run must not steal
    // the first one's commands.
    QDBusConnectionInterface* daemon = m_bus.interface();
    const auto registered = daemon
        ? daemon->registerService(QString::fromLatin1(kService), QDBusConnectionInterface::DontQueueService,
                                  QDBusConnectionInterface::DontAllowReplacement)
        : QDBusReply<QDBusConnectionInterface::RegisterServiceReply>();
    // With no daemon interface the default reply holds a value other than ServiceRegistered, so
    // that case is undone here as well.
    if (!registered.isValid() || registered.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_bus.unregisterObject(QString::fromLatin1(kPath));
        m_object.reset();
        if (error)
            *error = QStringLiteral("The name %1 is taken, so the automation channel is off.")
                         .arg(QString::fromLatin1(kService));
        return false;
    }
    m_open = true;
    return true;
}

bool AutomationBus::callerAllowed(const QString& sender)
{
    if (sender.isEmpty())
        return false;
    auto it = m_uids.find(sender);
    // A nullopt is stored too, so an unknown sender is not looked up again.
    if (it == m_uids.end())
        it = m_uids.insert(sender, m_lookup ? m_lookup(sender) : std::nullopt);
    // The first test asks whether an account is known, not whether it is nonzero. With own account
    // 1000, a cached 1000 passes, while 0, 1001 and nullopt are refused.
    return it.value() && *it.value() == m_ownUid;
}

}  // namespace korvane::platform
