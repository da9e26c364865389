#pragma once
// Clicks on Korvane's desktop notifications, wherever they were posted.
// A notification posted by a process that has since exited (a background
// check-up) can still be clicked; the notification server announces the
// click on the session bus, but only the poster knew which action it
// carried. So every post records "server id → action" in a small file in
// the private runtime folder, and the running application listens to every
// click announcement and takes the action recorded for that id.
// Main thread for the listener; the records are safe across processes
// (whole-file rewrites under an advisory lock).
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

namespace korvane::platform {

namespace NotificationRecords {
// The records file (in the private runtime folder unless a test sets another).
QString file();
void setFileForTesting(const QString& path);
// Remembers the action of a posted notification; the oldest records go
// beyond a small bound.
void record(uint serverId, const QString& action);
// The action recorded for a notification, removed from the file; nothing
// when no process recorded it.
std::optional<QString> take(uint serverId);
// The server id the notification posted under `key` ("growth", "checkup"…)
// last got, by whichever Korvane process posted it (every background run is
// a process of its own), so a later post replaces it; kept in a file beside
// the records.
std::optional<uint> serverIdFor(const QString& key);
void rememberServerId(const QString& key, uint serverId);
}  // namespace NotificationRecords

class NotificationClicks : public QObject {
    Q_OBJECT
public:
    explicit NotificationClicks(QObject* parent = nullptr);
    NotificationClicks(const QDBusConnection& bus, QObject* parent = nullptr);
    bool isListening() const { return m_listening; }

public Q_SLOTS:
    // The server's ActionInvoked(id, key): only the default action counts.
    void onActionInvoked(uint serverId, const QString& key);

Q_SIGNALS:
    void clicked(const QString& action);

private:
    bool m_listening = false;
};

}  // namespace korvane::platform
