// A background run's notifications against a stand-in notification server
// on a private bus: the action is recorded before the waiting post returns,
// the same id replaces, bodies are escaped only for servers that read
// markup, and a later click reaches the windowed Korvane (a stand-in
// holding the single-instance name) or starts it when nobody holds it.
#include "platform/BackgroundNotifier.h"
#include "platform/DesktopNotifications.h"
#include "platform/NotificationClicks.h"
#include "platform/SingleInstance.h"
#include "support/PrivateBus.h"
#include "support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::waitFor;

namespace {

class MarkupServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList capabilities;
    QList<QPair<uint, QString>> calls;  // replaces, body
    uint nextId = 70;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString&, uint replaces, const QString&, const QString&, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        calls.append({replaces, body});
        return replaces ? replaces : ++nextId;
    }
};

class BackgroundNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivateBus::available())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.start());
        platform::NotificationRecords::setFileForTesting(test::makeTempDir("records") + "/records.json");
    }
    void TearDown() override
    {
        platform::NotificationRecords::setFileForTesting(QString());
        for (const char* name : {"bg-server", "bg-client", "bg-app"})
            QDBusConnection::disconnectFromBus(QLatin1String(name));
        bus.stop();
    }
    // Posts from another thread, as the background run does, while this one
    // keeps the stand-in server answering.
    void postAway(platform::BackgroundNotifier& n, const QString& id, const QString& body, const QString& action)
    {
        std::atomic<bool> done = false;
        std::optional<QString> recordedBeforeReturn;
        QThread* t = QThread::create([&] {
            n.post(id, "Title", body, action);
            recordedBeforeReturn = peekRecord();
            done = true;
        });
        t->start();
        // The thread uses this frame: it is joined before any check can
        // return (the post gives up on its own when no server answers).
        const bool finished = waitFor([&] { return done.load(); }, 60000);
        t->wait();
        delete t;
        ASSERT_TRUE(finished);
        lastRecorded = recordedBeforeReturn;
    }
    std::optional<QString> peekRecord()
    {
        // The newest server id handed out: take it and put it back.
        const uint id = server.nextId;
        auto action = platform::NotificationRecords::take(id);
        if (action)
            platform::NotificationRecords::record(id, *action);
        return action;
    }
    test::PrivateBus bus;
    MarkupServer server;
    std::optional<QString> lastRecorded;
};
}  // namespace

TEST_F(BackgroundNotifierTest, RecordsBeforeReturningReplacesAndEscapesOnlyForMarkup)
{
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), "bg-server");
    ASSERT_TRUE(serverBus.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(serverBus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "bg-client");

    {
        platform::BackgroundNotifier plain(client, "org.korvane.Test", {});
        postAway(plain, "growth", "Since <today> & more", "review-checkup");
        EXPECT_EQ(lastRecorded, "review-checkup");
        ASSERT_EQ(server.calls.size(), 1);
        EXPECT_EQ(server.calls.at(0).second, "Since <today> & more");
        postAway(plain, "growth", "again", "review-checkup");
        EXPECT_EQ(server.calls.at(1).first, 71u);  // replaces the first
    }
    server.capabilities = {"body", "body-markup"};
    platform::BackgroundNotifier markup(client, "org.korvane.Test", {});
    postAway(markup, "checkup", "Only <1 GB> & a bit", "review-checkup");
    EXPECT_EQ(server.calls.last().second, "Only &lt;1 GB&gt; &amp; a bit");
}

TEST_F(BackgroundNotifierTest, ALaterClickReachesTheAppOrStartsIt)
{
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), "bg-server");
    ASSERT_TRUE(serverBus.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(serverBus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "bg-client");
    auto click = [&](uint id) {
        QDBusMessage m = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                    "ActionInvoked");
        m << id << QStringLiteral("default");
        serverBus.send(m);
    };

    // Nobody holds the name: the app is started with the action.
    QStringList started;
    {
        platform::BackgroundNotifier n(client, "org.korvane.Test", [&](const QString& a) { started << a; });
        postAway(n, "growth", "b", "review-checkup");
        EXPECT_TRUE(n.hasOpen());
        click(server.nextId);
        n.listen(60000);  // ends at the click; the limit only guards a hang
        EXPECT_EQ(started, QStringList{"review-checkup"});
        EXPECT_FALSE(platform::NotificationRecords::take(server.nextId));  // taken: one process acts
    }

    // A running app holds the name: the action reaches it, nothing is started.
    // The stand-in app answers on a thread of its own, as another process would.
    QDBusConnection appBus = QDBusConnection::connectToBus(bus.address(), "bg-app");
    QThread appThread;
    appThread.start();
    auto* app = new platform::SingleInstance(appBus, "org.korvane.Test");
    ASSERT_TRUE(app->claim());
    app->moveToThread(&appThread);
    QStringList reached;
    QObject here;
    QObject::connect(app, &platform::SingleInstance::actionRequested, &here, [&](const QString& a) { reached << a; });
    started.clear();
    platform::BackgroundNotifier n(client, "org.korvane.Test", [&](const QString& a) { started << a; });
    postAway(n, "trimmed", "b", "open-results");
    click(server.nextId);
    n.listen(60000);  // ends at the click; the limit only guards a hang
    ASSERT_TRUE(waitFor([&] { return !reached.isEmpty(); }));
    EXPECT_EQ(reached, QStringList{"open-results"});
    EXPECT_TRUE(started.isEmpty());
    QMetaObject::invokeMethod(app, [app] { app->deleteLater(); });
    appThread.quit();
    appThread.wait();
}

// Every check-up and watch pass is a process of its own: a later run's
// notification under the same id replaces the earlier run's (the server id
// is kept in a file beside the click records), and so does the window's.
TEST_F(BackgroundNotifierTest, ALaterRunReplacesTheEarlierRunsNotification)
{
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), "bg-server");
    ASSERT_TRUE(serverBus.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(serverBus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "bg-client");
    {
        platform::BackgroundNotifier checkup(client, "org.korvane.Test", {});
        postAway(checkup, "growth", "grew by 3 GB", "review-checkup");
    }
    const uint first = server.nextId;
    {
        platform::BackgroundNotifier watch(client, "org.korvane.Test", {});
        postAway(watch, "growth", "grew by 5 GB", "review-checkup");
        postAway(watch, "trimmed", "a log was trimmed", "open-results");
    }
    ASSERT_EQ(server.calls.size(), 3);
    EXPECT_EQ(server.calls.at(0).first, 0u);
    EXPECT_EQ(server.calls.at(1).first, first);  // replaces the check-up's
    EXPECT_EQ(server.calls.at(2).first, 0u);     // another id stands beside it

    platform::FreedesktopNotifications window(client);
    window.post("growth", "Title", "grew again", "review-checkup");
    ASSERT_TRUE(waitFor([&] { return server.calls.size() == 4; }, 60000));
    EXPECT_EQ(server.calls.at(3).first, first);
}

#include "BackgroundNotifierTest.moc"
