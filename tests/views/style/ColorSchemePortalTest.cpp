// The desktop watcher against a stand-in portal on a private bus: the real
// D-Bus call, the nested variant it answers with, and its change signal.
// The test makes a watcher of its own on that bus: the application's one
// watcher (and Qt's session-bus connection) are made once per process, so
// another test of the same program may have made them on another bus.
#include "platform/ColorSchemeWatcher.h"
#include "support/PrivateBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>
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

}  // namespace

TEST(ColorSchemePortal, ReadsTheNestedAnswerAndFollowsChanges)
{
    if (!test::PrivateBus::available())
        GTEST_SKIP() << "dbus-daemon is not installed";
    test::PrivateBus bus;
    ASSERT_TRUE(bus.start());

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
    QDBusConnection watcherSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("watcher-side"));
    ASSERT_TRUE(watcherSide.isConnected());
    auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("watcher-side")); });
    ColorSchemeWatcher watcher(watcherSide);
    EXPECT_EQ(watcher.scheme(), ColorSchemeWatcher::Scheme::Dark);

    QSignalSpy changed(&watcher, &ColorSchemeWatcher::schemeChanged);
    auto emitSetting = [&](const QString& ns, const QString& key, uint v) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << ns << key << QVariant::fromValue(QDBusVariant(QVariant(v)));
        portalSide.send(signal);
    };
    // Qt learns which unique name owns the portal name asynchronously and
    // drops a signal that beats that answer; on a busy machine the answer
    // can take a while, so the settings are sent again until the change
    // arrives. The same value sent again changes nothing more.
    QElapsedTimer sinceSent;
    ASSERT_TRUE(test::waitFor([&] {
        if (!sinceSent.isValid() || sinceSent.elapsed() > 250) {
            emitSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);  // not ours
            emitSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
            sinceSent.start();
        }
        return !changed.isEmpty();
    }, 60000));
    EXPECT_EQ(watcher.scheme(), ColorSchemeWatcher::Scheme::Light);
    EXPECT_EQ(changed.count(), 1);
    portalSide.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

#include "ColorSchemePortalTest.moc"
