// The shell's platform pieces: UDisks2 failures in words, the records that
// let a running Korvane answer clicks on notifications whose poster has
// exited, and the single-instance hand-over, on a private bus.
#include "platform/DesktopNotifications.h"
#include "platform/NotificationClicks.h"
#include "platform/SingleInstance.h"
#include "platform/UDisksEjector.h"
#include "support/PrivateBus.h"
#include "support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::platform;
using korvane::test::waitFor;

// Error names and mount paths are checked as plain values, click records through a temporary file,
// and the rest over a D-Bus daemon started for each test. In the bus tests every participant gets
// its own named connection, so messages cross the daemon as they would between processes. A click
// travels from a posted notification through the records file to the listener, and a second launch
// reaches the first through the service name they both try to claim.
TEST(UDisksEjector, FailuresInWords)
{
    // The D-Bus error name selects the outcome; the raw text "target is busy" is just passed along
    // with it.
    EXPECT_TRUE(UDisksEjector::failureFor("org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy").busy);
    const auto denied = UDisksEjector::failureFor("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "x");
    EXPECT_FALSE(denied.busy);
    EXPECT_EQ(denied.message, "You're not allowed to eject this disk.");
    EXPECT_TRUE(UDisksEjector::failureFor("org.freedesktop.DBus.Error.ServiceUnknown", "").message.contains("UDisks2"));
    EXPECT_EQ(UDisksEjector::failureFor("org.freedesktop.UDisks2.Error.Failed", "").message,
              "The disk couldn't be ejected.");
    // The explicit length keeps the trailing NUL in the array: 10 characters plus the NUL make 11.
    // The match has to ignore that terminator.
    EXPECT_TRUE(UDisksEjector::sameMountPoint(QByteArray("/media/a b\0", 11), "/media/a b"));
    // "/media/a" is a prefix of "/media/ab", so a comparison by prefix would pick the wrong disk.
    EXPECT_FALSE(UDisksEjector::sameMountPoint(QByteArray("/media/ab\0", 10), "/media/a"));
}

TEST(NotificationRecords, TakeOnceAndSurviveBadFiles)
{
    const QString file = test::makeTempDir("rec") + "/actions.json";
    // The path is static state that outlasts this test, which is why it is set again at the end.
    NotificationRecords::setFileForTesting(file);
    NotificationRecords::record(7, "review-checkup");
    NotificationRecords::record(8, "open-results");
    EXPECT_EQ(NotificationRecords::take(7), QStringLiteral("review-checkup"));
    EXPECT_EQ(NotificationRecords::take(7), std::nullopt);  // answered once
    EXPECT_EQ(NotificationRecords::take(8), QStringLiteral("open-results"));
    test::writeFile(file, "{not json");
    EXPECT_EQ(NotificationRecords::take(8), std::nullopt);
    NotificationRecords::record(9, "review-checkup");  // a malformed file is replaced
    EXPECT_EQ(NotificationRecords::take(9), QStringLiteral("review-checkup"));
    NotificationRecords::setFileForTesting(QString());
}

namespace {
// Plays the notification daemon. The class info sets the interface name its slots are exported
// under; without it Qt would derive one from the class name and calls to Notify would not find it.
class CountingServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    int posted = 0;
public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
                const QVariantMap&, int)
    {
        ++posted;
        // The id the poster files its action under; the ActionInvoked signal sent later must carry
        // the same number.
        return 77;
    }
};

class ShellBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivateBus::available())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.start());
        address = bus.address();
        NotificationRecords::setFileForTesting(test::makeTempDir("rec") + "/actions.json");
    }
    void TearDown() override
    {
        NotificationRecords::setFileForTesting(QString());
        // Qt keeps named connections for the whole process, and connectToBus returns an existing
        // one for a known name. Both tests use "app", so without this the second would get a
        // connection to the first one's stopped bus.
        for (const char* n : {"poster", "server", "app", "second"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(n));
        bus.stop();
    }
    test::PrivateBus bus;
    QString address;
};
}  // namespace

TEST_F(ShellBus, AClickAfterThePosterExitedStillReachesTheApp)
{
    QDBusConnection server = QDBusConnection::connectToBus(address, "server");
    CountingServer fake;
    ASSERT_TRUE(server.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(server.registerObject("/org/freedesktop/Notifications", &fake, QDBusConnection::ExportAllSlots));

    QDBusConnection app = QDBusConnection::connectToBus(address, "app");
    NotificationClicks clicks(app);
    ASSERT_TRUE(clicks.isListening());
    QStringList got;
    QObject::connect(&clicks, &NotificationClicks::clicked, [&](const QString& a) { got.append(a); });

    {
        // A background run posts and goes away.
        QDBusConnection poster = QDBusConnection::connectToBus(address, "poster");
        FreedesktopNotifications notifications(poster);
        notifications.post("checkup", "Your disk is filling up", "Click to review.", "review-checkup");
        // At this point the server has the call, but the poster may not have the id yet.
        ASSERT_TRUE(waitFor([&] { return fake.posted == 1; }));
        // The poster records the action when the server's reply arrives.
        ASSERT_TRUE(waitFor([&] {
            QFile f(NotificationRecords::file());
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("review-checkup");
        }));
    }
    // Leaving the scope destroys the poster's objects but not its named connection; this ends it,
    // so just the file can still link 77 to the action.
    QDBusConnection::disconnectFromBus("poster");

    QDBusMessage m = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                "ActionInvoked");
    // The signal carries the id and the key "default", so the "review-checkup" expected below can
    // come only from the record.
    m << uint(77) << QStringLiteral("default");
    server.send(m);
    ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QStringList{"review-checkup"});
}

TEST_F(ShellBus, ASecondLaunchHandsOverToTheFirst)
{
    QDBusConnection first = QDBusConnection::connectToBus(address, "app");
    SingleInstance owner(first, QStringLiteral("org.korvane.Korvane"));
    ASSERT_TRUE(owner.claim());
    int activated = 0;
    QStringList actions;
    QObject::connect(&owner, &SingleInstance::activateRequested, [&] { ++activated; });
    QObject::connect(&owner, &SingleInstance::actionRequested, [&](const QString& a) { actions.append(a); });

    // The second launch runs on its own thread so the first can answer.
    bool claimed = true, forwarded = false, forwardedAction = false;
    QThread* later = QThread::create([&] {
        // A connection of its own makes this a different peer on the bus, so its claim competes
        // with the owner's.
        QDBusConnection second = QDBusConnection::connectToBus(address, "second");
        SingleInstance other(second, QStringLiteral("org.korvane.Korvane"));
        claimed = other.claim();
        forwarded = other.forward();
        forwardedAction = other.forward("review-checkup");
    });
    later->start();
    // Calling wait() straight away would block the thread the first instance lives on, and it
    // could not answer the hand-over.
    ASSERT_TRUE(waitFor([&] { return later->isFinished(); }));
    later->wait();
    delete later;
    // The flags start out as true, false, false, the opposite of what is expected, so a thread
    // that set nothing would fail here.
    EXPECT_FALSE(claimed);
    EXPECT_TRUE(forwarded);
    EXPECT_TRUE(forwardedAction);
    ASSERT_TRUE(waitFor([&] { return activated == 1 && actions.size() == 1; }));
    EXPECT_EQ(actions, QStringList{"review-checkup"});
}

#include "ShellPlatformTest.moc"
