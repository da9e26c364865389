// The freedesktop notification layer against a stand-in notification server
// on a private D-Bus bus (its own dbus-daemon), speaking the real methods
// and signals.
#include "platform/DesktopNotifications.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::waitFor;

namespace {

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        uint replaces;
        QString summary, body;
        QStringList actions;
    };
    QList<Call> calls;
    uint nextId = 41;

public Q_SLOTS:
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")}; }
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        calls.append({replaces, summary, body, actions});
        return replaces ? replaces : ++nextId;
    }
};

class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivateBus::available())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.start());
        address = bus.address();
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-client"));
        bus.stop();
    }
    test::PrivateBus bus;
    QString address;
};

}  // namespace

TEST_F(PrivateBus, PostsReplacesAndReportsClickedActions)
{
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("notify-client"));
    ASSERT_TRUE(client.isConnected());
    platform::FreedesktopNotifications notifications(client);
    EXPECT_FALSE(notifications.isAllowed());  // no server yet
    notifications.post("scan-finished", "ignored", "ignored", "open-results");

    QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("notify-server"));
    NotificationServer fake;
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                      QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(notifications.isAllowed());

    notifications.post("scan-finished", "Finished looking through Home", "Click to see what's taking up space.",
                       "open-results");
    ASSERT_TRUE(waitFor([&] { return fake.calls.size() == 1; }));
    EXPECT_EQ(fake.calls[0].summary, "Finished looking through Home");
    EXPECT_EQ(fake.calls[0].replaces, 0u);
    EXPECT_TRUE(fake.calls[0].actions.contains("default"));

    // A click on the shown notification reaches us once; another one's does not.
    // (The bus delivers the server's reply before its later signal, so the
    // click also proves the server's id has been recorded.)
    QStringList clicked;
    QObject::connect(&notifications, &platform::DesktopNotifications::actionInvoked,
                     [&](const QString& action) { clicked.append(action); });
    auto signal = [&](uint id, const QString& key) {
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                    QStringLiteral("org.freedesktop.Notifications"),
                                                    QStringLiteral("ActionInvoked"));
        m << id << key;
        server.send(m);
    };
    signal(999, QStringLiteral("default"));  // not ours
    signal(42, QStringLiteral("default"));
    ASSERT_TRUE(waitFor([&] { return !clicked.isEmpty(); }));
    EXPECT_EQ(clicked, QStringList{"open-results"});

    // The same id replaces the shown notification.
    notifications.post("scan-finished", "Again", "Body", "open-results");
    ASSERT_TRUE(waitFor([&] { return fake.calls.size() == 2; }));
    EXPECT_EQ(fake.calls[1].replaces, 42u);

    // A server that reads markup gets a body that shows exactly as written.
    notifications.post("addon-x", "Title", "<img src=\"http://x/\"> & more", "open-results");
    ASSERT_TRUE(waitFor([&] { return fake.calls.size() == 3; }));
    EXPECT_EQ(fake.calls[2].body, QStringLiteral("&lt;img src=\"http://x/\"&gt; &amp; more"));
}

#include "DesktopNotificationsTest.moc"
