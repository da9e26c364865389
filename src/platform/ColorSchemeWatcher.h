#pragma once
// The desktop's light or dark preference, for the "system" appearance.
// Qt 6.4 has no colour-scheme API, so this asks the desktop portal
// (org.freedesktop.appearance / color-scheme: 1 means dark, anything else
// light) and follows its SettingChanged signal. Without a portal it judges
// the desktop's own palette as Qt found it at start (window lightness below
// 128 is dark). KORVANE_APPEARANCE=light|dark pins the answer (screenshots).
//
// Main thread only.
#include <QDBusConnection>
#include <QObject>
#include <QDBusVariant>
#include <QVariant>
#include <optional>

namespace korvane {

class ColorSchemeWatcher : public QObject {
    Q_OBJECT
public:
    enum class Scheme { Light, Dark };

    // The application's one watcher, on the session bus, made on first use
    // (after the application object).
    static ColorSchemeWatcher& instance();
    // A watcher that asks the portal on `bus` and follows it there; the
    // application uses instance(), tests a private bus of their own.
    explicit ColorSchemeWatcher(QDBusConnection bus, QObject* parent = nullptr);

    Scheme scheme() const { return m_scheme; }
    // Records a new desktop preference and signals when it differs. The
    // portal listener calls it; tests call it to stand in for the desktop.
    void setScheme(Scheme scheme);

    // The portal's answer (a uint, possibly wrapped in one or two D-Bus
    // variants) as a scheme; none when it is not a number.
    static std::optional<Scheme> fromPortalValue(const QVariant& value);

Q_SIGNALS:
    void schemeChanged(korvane::ColorSchemeWatcher::Scheme scheme);

private:
    Q_SLOT void onPortalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);
    Scheme m_scheme = Scheme::Light;
    bool m_pinned = false;
};

}  // namespace korvane
