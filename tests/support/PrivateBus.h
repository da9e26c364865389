#pragma once
// A private D-Bus session bus for tests: its own dbus-daemon listening on a
// socket in the test's temporary area, so tests can register services and
// send signals without touching (or needing) the machine's session bus.
#include <QProcess>
#include <QString>

#include <functional>

namespace korvane::test {

// Runs the event loop until `done()` holds; false after `timeoutMs`. The
// limit only keeps a broken test from hanging: on a machine busy with other
// work, things a test waits for can take many seconds.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);

class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Whether dbus-daemon can be started at all (tests skip without it).
    static bool available();
    // Starts the daemon and reads its address; false when it didn't come up.
    bool start();
    // Kills the daemon (also done on destruction). Disconnect the test's
    // named connections first.
    void stop();
    // The address to hand to QDBusConnection::connectToBus.
    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

}  // namespace korvane::test
