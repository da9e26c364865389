#pragma once
// Notifications of a background run (a check-up or a watch pass), which
// has no window and ends soon after it posts. Each post waits for the
// server's answer (with a time-out), so the notification's action is in
// NotificationRecords before the run goes on. Nothing starts Korvane when a
// notification of an ended process is clicked, so after its work a run that
// posted listens on until all its notifications are closed (at most the
// given time): a click takes the record (only one process acts on it) and
// hands the action to the windowed Korvane, starting it when none runs.
#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvane::platform {

class BackgroundNotifier : public QObject {
    Q_OBJECT
public:
    // `startApp(action)` starts the windowed program when no instance holds
    // the single-instance name; `singleInstanceService` is that name.
    BackgroundNotifier(const QDBusConnection& bus, const QString& singleInstanceService,
                       std::function<void(const QString& action)> startApp, QObject* parent = nullptr);

    // Any thread. Posts and waits for the server's id; a later post under the
    // same `id` replaces the earlier one, also one an earlier run or the
    // window posted (NotificationRecords keeps the ids). Silent when no
    // server answers.
    void post(const QString& id, const QString& title, const QString& body, const QString& action);
    // Whether anything was posted that is still open.
    bool hasOpen() const;
    // Main thread: runs the event loop until every posted notification is
    // closed, one was clicked and handed on, or `maxMs` passed.
    void listen(int maxMs);

    // "&", "<", ">" escaped (for servers that read markup in bodies).
    static QString escapeMarkup(const QString& text);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString& key);
    void onClosed(uint serverId, uint reason);

private:
    QDBusConnection m_bus;
    QString m_singleInstance;
    std::function<void(const QString&)> m_startApp;
    mutable QMutex m_lock;
    QHash<QString, uint> m_serverIds;  // our id → the server's id
    QSet<uint> m_open;
    bool m_done = false;
    int m_markup = -1;  // whether the server reads markup in bodies; -1 not asked yet
};

}  // namespace korvane::platform
