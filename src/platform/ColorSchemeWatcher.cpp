/*
 * Holds the current light or dark choice and reports changes to it. The constructor settles the
 * starting value: an environment pin ends the search, otherwise the palette's guess stands until a
 * readable portal answer replaces it. Later portal signals run through fromPortalValue into
 * setScheme, which emits only on a difference. The starting value is assigned without a signal, so
 * users must read scheme() first.
 */
#include "platform/ColorSchemeWatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace korvane {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kSchemeKey = QStringLiteral("color-scheme");
}  // namespace

ColorSchemeWatcher& ColorSchemeWatcher::instance()
{
    static ColorSchemeWatcher* watcher = new ColorSchemeWatcher(QDBusConnection::sessionBus());  // kept for the process
    return *watcher;
}

std::optional<ColorSchemeWatcher::Scheme> ColorSchemeWatcher::fromPortalValue(const QVariant& value)
{
    QVariant v = value;
    // Read() answers a variant inside a variant; unwrap however many there are.
    for (int i = 0; i < 4 && v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint n = v.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return n == 1 ? Scheme::Dark : Scheme::Light;
}

ColorSchemeWatcher::ColorSchemeWatcher(QDBusConnection bus, QObject* parent) : QObject(parent)
{
    const QByteArray pinned = qgetenv("KORVANE_APPEARANCE");
    // Other spellings, "Dark" included, are ignored. A pin returns before the bus is used, so no
    // portal signal is followed.
    if (pinned == "dark" || pinned == "light") {
        m_scheme = pinned == "dark" ? Scheme::Dark : Scheme::Light;
        m_pinned = true;
        return;
    }
    // The desktop palette as Qt found it, before Korvane sets its own.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_scheme = QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Scheme::Dark : Scheme::Light;

    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettings, QStringLiteral("Read"));
    call << kNamespace << kSchemeKey;
    // Can hold up the first use for two seconds; an error or timeout leaves the palette's guess in
    // place.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        if (const auto s = fromPortalValue(reply.arguments().constFirst()))
            m_scheme = *s;
    }
    // Subscribes even when Read gave nothing usable, so a later signal can still correct the
    // guess.
    bus.connect(kPortalService, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
}

void ColorSchemeWatcher::onPortalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
{
    // The signal is shared by all portal settings, so others must be filtered out.
    if (ns != kNamespace || key != kSchemeKey)
        return;
    if (const auto s = fromPortalValue(QVariant::fromValue(value)))
        setScheme(*s);
}

void ColorSchemeWatcher::setScheme(Scheme scheme)
{
    // A pinned scheme ignores direct calls as well as the portal.
    if (m_pinned || scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT schemeChanged(scheme);
}

}  // namespace korvane
