/*
 * Posts desktop notifications with blocking D-Bus calls, then waits for the server's click and
 * close signals. post() adds the server's id to m_open, the two slots take it out, and listen()
 * polls that set. A click's action is taken from NotificationRecords and forwarded to a running
 * instance, or given to m_startApp when forwarding fails. m_lock guards the id tables, since posts
 * may come from other threads.
 */
#include "platform/BackgroundNotifier.h"

#include "platform/NotificationClicks.h"
#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>

namespace korvane::platform {

namespace {
const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kPostTimeoutMs = 10'000;
}  // namespace

BackgroundNotifier::BackgroundNotifier(const QDBusConnection& bus, const QString& singleInstanceService,
                                       std::function<void(const QString&)> startApp, QObject* parent)
    : QObject(parent), m_bus(bus), m_singleInstance(singleInstanceService), m_startApp(std::move(startApp))
{
    if (!m_bus.isConnected())
        return;
    // The empty service name accepts the signal from whichever program sends it. The slot is found
    // by this text at run time, so its name and parameter types must match the declaration.
    m_bus.connect(QString(), kNotifyPath, kNotifyService, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(QString(), kNotifyPath, kNotifyService, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

QString BackgroundNotifier::escapeMarkup(const QString& text)
{
    QString out = text;
    // "&" goes first, or the later entities would be escaped again: "<" would become "&lt;" and
    // then "&amp;lt;".
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

void BackgroundNotifier::post(const QString& id, const QString& title, const QString& body, const QString& action)
{
    if (!m_bus.isConnected())
        return;
    // Held during the server calls, so a click or close signal for the new id cannot be checked
    // against m_open before the id is in it.
    QMutexLocker lock(&m_lock);
    if (m_markup < 0) {
        const QDBusMessage ask = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService,
                                                                QStringLiteral("GetCapabilities"));
        const QDBusReply<QStringList> caps = m_bus.call(ask, QDBus::Block, kPostTimeoutMs);
        // A failed query counts as no markup and is not repeated. Escaping for such a server would
        // show the entities as text.
        m_markup = caps.isValid() && caps.value().contains(QStringLiteral("body-markup")) ? 1 : 0;
    }
    QDBusMessage msg = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService,
                                                      QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // The earlier run's notification under this id is replaced, not stacked.
    const uint replaces = m_serverIds.contains(id) ? m_serverIds.value(id) : NotificationRecords::serverIdFor(id).value_or(0u);
    // Notify fixes the order and types of these arguments. A replaces value of 0 asks for a new
    // notification, -1 leaves the expiry to the server, and "default" is the key onActionInvoked()
    // waits for.
    msg << QStringLiteral("Korvane") << replaces << QString() << title
        << (m_markup == 1 ? escapeMarkup(body) : body)
        << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    const QDBusReply<uint> reply = m_bus.call(msg, QDBus::Block, kPostTimeoutMs);
    if (!reply.isValid())
        return;
    // Recorded before this returns: the run may end right after.
    NotificationRecords::record(reply.value(), action);
    NotificationRecords::rememberServerId(id, reply.value());
    m_serverIds.insert(id, reply.value());
    m_open.insert(reply.value());
}

bool BackgroundNotifier::hasOpen() const
{
    QMutexLocker lock(&m_lock);
    return !m_open.isEmpty();
}

void BackgroundNotifier::listen(int maxMs)
{
    QElapsedTimer clock;
    clock.start();
    // The conditions are looked at about every 200 ms, so the wait can overrun by one round: with
    // maxMs 500 it ends near 600. With maxMs 0 it returns at once.
    while (!m_done && hasOpen() && clock.elapsed() < maxMs) {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void BackgroundNotifier::onActionInvoked(uint serverId, const QString& key)
{
    {
        // The inner block must end before the lock is taken again below, because QMutex is not
        // recursive.
        QMutexLocker lock(&m_lock);
        // Clicks on other programs' notifications arrive here as well; their ids are not in
        // m_open.
        if (!m_open.contains(serverId) || key != QLatin1String("default"))
            return;
    }
    // Whoever takes the record acts: the windowed Korvane may have taken it
    // already (it listens to every click too).
    const auto action = NotificationRecords::take(serverId);
    if (action) {
        SingleInstance instance(m_bus, m_singleInstance);
        if (!instance.forward(*action) && m_startApp)
            m_startApp(*action);
    }
    QMutexLocker lock(&m_lock);
    m_open.remove(serverId);
    m_done = true;
}

void BackgroundNotifier::onClosed(uint serverId, uint)
{
    QMutexLocker lock(&m_lock);
    m_open.remove(serverId);
}

}  // namespace korvane::platform
