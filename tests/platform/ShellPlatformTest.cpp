// The shell's platform pieces: UDisks2 failures in words, the records that
// let a running Korvane answer clicks on notifications whose poster has
// exited, and the single-instance hand-over, on a private bus.
#include "platform/DesktopNotifications.h"
#include "platform/NotificationClicks.h"
#include "platform/SingleInstance.h"
#include "platform/UDisksEjector.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::platform;

TEST(UDisksEjector, FailuresInWords)
{
    EXPECT_TRUE(UDisksEjector::failureFor("org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy").busy);
    const auto denied = UDisksEjector::failureFor("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "x");
    EXPECT_FALSE(denied.busy);
    EXPECT_EQ(denied.message, "You're not allowed to eject this disk.");
    EXPECT_TRUE(UDisksEjector::failureFor("org.freedesktop.DBus.Error.ServiceUnknown", "").message.contains("UDisks2"));
    EXPECT_EQ(UDisksEjector::failureFor("org.freedesktop.UDisks2.Error.Failed", "").message,
              "The disk couldn't be ejected.");
    EXPECT_TRUE(UDisksEjector::sameMountPoint(QByteArray("/media/a b\0", 11), "/media/a b"));
    EXPECT_FALSE(UDisksEjector::sameMountPoint(QByteArray("/media/ab\0", 10), "/media/a"));
}

TEST(NotificationRecords, TakeOnceAndSurviveBadFiles)
{
    const QString file = test::makeTempDir("rec") + "/actions.json";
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
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

class FakeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    int posted = 0;
public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
                const QVariantMap&, int)
    {
        ++posted;
        return 77;
    }
};

class ShellBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        const QString socket = test::makeTempDir(QStringLiteral("bus")) + QStringLiteral("/bus");
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--address=unix:path=") + socket});
        ASSERT_TRUE(daemon.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        NotificationRecords::setFileForTesting(test::makeTempDir("rec") + "/actions.json");
    }
    void TearDown() override
    {
        NotificationRecords::setFileForTesting(QString());
        for (const char* n : {"poster", "server", "app", "second"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(n));
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }
    QProcess daemon;
    QString address;
};
}  // namespace

TEST_F(ShellBus, AClickAfterThePosterExitedStillReachesTheApp)
{
    QDBusConnection server = QDBusConnection::connectToBus(address, "server");
    FakeServer fake;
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
        ASSERT_TRUE(waitFor([&] { return fake.posted == 1; }));
        // The poster records the action when the server's reply arrives.
        ASSERT_TRUE(waitFor([&] {
            QFile f(NotificationRecords::file());
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("review-checkup");
        }));
    }
    QDBusConnection::disconnectFromBus("poster");

    QDBusMessage m = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                "ActionInvoked");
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
        QDBusConnection second = QDBusConnection::connectToBus(address, "second");
        SingleInstance other(second, QStringLiteral("org.korvane.Korvane"));
        claimed = other.claim();
        forwarded = other.forward();
        forwardedAction = other.forward("review-checkup");
    });
    later->start();
    ASSERT_TRUE(waitFor([&] { return later->isFinished(); }));
    later->wait();
    delete later;
    EXPECT_FALSE(claimed);
    EXPECT_TRUE(forwarded);
    EXPECT_TRUE(forwardedAction);
    ASSERT_TRUE(waitFor([&] { return activated == 1 && actions.size() == 1; }));
    EXPECT_EQ(actions, QStringList{"review-checkup"});
}

#include "ShellPlatformTest.moc"
