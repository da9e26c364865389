// The desktop watcher against a stand-in portal on a private session bus:
// the real D-Bus call, the nested variant it answers with, and its change
// signal. Each test runs in its own process (ctest), and the watcher is made
// once per process, so the bus address is set before its first use.
#include "platform/ColorSchemeWatcher.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Answers Settings.Read the way the portal does: a variant inside a variant.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint value = 1;

public Q_SLOTS:
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(QString()))));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(value))));
    }
};

// A session bus of our own for the length of one test.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_process.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
};

}  // namespace

TEST(ColorSchemePortal, ReadsTheNestedAnswerAndFollowsChanges)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    // The watcher uses the session bus; point it at ours before first use.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());

    QDBusConnection portalSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-portal"));
    ASSERT_TRUE(portalSide.isConnected());
    // The watcher's first read blocks this thread, so the stand-in answers
    // from a thread of its own.
    QThread portalThread;
    FakePortal portal;
    portal.moveToThread(&portalThread);
    portalThread.start();
    auto stop = qScopeGuard([&] {
        portalThread.quit();
        portalThread.wait();
    });
    ASSERT_TRUE(portalSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    qunsetenv("KORVANE_APPEARANCE");
    ColorSchemeWatcher& watcher = ColorSchemeWatcher::instance();
    EXPECT_EQ(watcher.scheme(), ColorSchemeWatcher::Scheme::Dark);

    QSignalSpy changed(&watcher, &ColorSchemeWatcher::schemeChanged);
    // Qt learns which unique name owns the portal name asynchronously; a
    // signal that beats that answer would be dropped.
    QTest::qWait(300);
    auto emitSetting = [&](const QString& ns, const QString& key, uint v) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << ns << key << QVariant::fromValue(QDBusVariant(QVariant(v)));
        portalSide.send(signal);
    };
    emitSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);  // not ours
    emitSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(watcher.scheme(), ColorSchemeWatcher::Scheme::Light);
    EXPECT_EQ(changed.count(), 1);
    portalSide.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

#include "ColorSchemePortalTest.moc"
