/*
 * Keeps two small JSON arrays in a private folder and turns the notification server's click signal
 * into clicked(). The posting side stores an action with record(); later onActionInvoked() passes
 * the server id to take(), which removes the record and hands the action back. A second file maps
 * notification keys to server ids and is updated by the same load, change and save steps. A
 * FileLock on the path spans each of those sequences, while g_clicksLock guards just the path
 * override inside this process.
 */
#include "platform/NotificationClicks.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/FileLock.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <climits>

namespace korvane::platform {

namespace {
constexpr int kMaxRecords = 64;
QMutex g_clicksLock;
QString g_fileOverride;

constexpr int kMaxIds = 64;

QJsonArray load(const QString& path)
{
    // A failed read gives an empty array, so a caller that adds an entry then saves a file holding
    // that entry alone.
    const CheckedRead read = readCheckedFile(path, 256 * 1024);
    if (!read.ok())
        return {};
    return QJsonDocument::fromJson(read.data).array();  // anything malformed reads as no records
}

void save(const QString& path, const QJsonArray& records)
{
    replacePrivateFile(path, QJsonDocument(records).toJson(QJsonDocument::Compact));
}

// Beside the click records: which server id each of our notification
// identifiers last got, as {"key": identifier, "id": server id}.
QString idsFile()
{
    const QString records = NotificationRecords::file();
    return records.isEmpty() ? QString() : QFileInfo(records).dir().filePath(QStringLiteral("notification-ids.json"));
}
}  // namespace

namespace NotificationRecords {

QString file()
{
    // Released on return, so this mutex is never held while a caller waits for the file lock.
    QMutexLocker lock(&g_clicksLock);
    if (!g_fileOverride.isEmpty())
        return g_fileOverride;
    const QString dir = AppPaths::privateTempDir();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("notification-actions.json"));
}

void setFileForTesting(const QString& path)
{
    QMutexLocker lock(&g_clicksLock);
    g_fileOverride = path;
}

void record(uint serverId, const QString& action)
{
    const QString path = file();
    if (path.isEmpty())
        return;  // no private folder: clicks after this process ends are lost
    // Held until the function returns. Were it dropped between load and save, another process's
    // record could be overwritten by this older copy.
    FileLock lock(path);
    QJsonArray records = load(path);
    // An id can come round again, and take() stops at the first match, so the older record has to
    // go. Walking backwards keeps removeAt from shifting entries still to be visited.
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        if (uint(records.at(i).toObject().value(QStringLiteral("id")).toInteger()) == serverId)
            records.removeAt(i);
    }
    records.append(QJsonObject{{QStringLiteral("id"), qint64(serverId)}, {QStringLiteral("action"), action}});
    while (records.size() > kMaxRecords)
        records.removeFirst();
    save(path, records);
}

std::optional<uint> serverIdFor(const QString& key)
{
    const QString path = idsFile();
    if (path.isEmpty())
        return std::nullopt;
    FileLock lock(path);
    for (const QJsonValue& v : load(path)) {
        const QJsonObject o = v.toObject();
        // A missing id reads as 0 and is passed over. The upper bound matters because the cast
        // would wrap: 4294967296 would become 0.
        const qint64 id = o.value(QStringLiteral("id")).toInteger(0);
        if (o.value(QStringLiteral("key")).toString() == key && id > 0 && id <= qint64(UINT_MAX))
            return uint(id);
    }
    return std::nullopt;
}

void rememberServerId(const QString& key, uint serverId)
{
    const QString path = idsFile();
    if (path.isEmpty())
        return;
    FileLock lock(path);
    QJsonArray ids = load(path);
    // Dropping and appending again moves the key to the newest end, so the trim below discards the
    // keys remembered longest ago.
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        if (ids.at(i).toObject().value(QStringLiteral("key")).toString() == key)
            ids.removeAt(i);
    }
    ids.append(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("id"), qint64(serverId)}});
    while (ids.size() > kMaxIds)
        ids.removeFirst();
    save(path, ids);
}

std::optional<QString> take(uint serverId)
{
    const QString path = file();
    if (path.isEmpty())
        return std::nullopt;
    FileLock lock(path);
    QJsonArray records = load(path);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonObject o = records.at(i).toObject();
        if (uint(o.value(QStringLiteral("id")).toInteger()) != serverId)
            continue;
        const QJsonValue action = o.value(QStringLiteral("action"));
        records.removeAt(i);
        // Saved before the action is returned, so a second click on the same id finds nothing.
        save(path, records);
        // A record without a string action still counts as found: the caller gets an empty string,
        // not nullopt, and clicked() is emitted.
        return action.isString() ? action.toString() : QString();
    }
    return std::nullopt;
}

}  // namespace NotificationRecords

NotificationClicks::NotificationClicks(QObject* parent) : NotificationClicks(QDBusConnection::sessionBus(), parent) {}

NotificationClicks::NotificationClicks(const QDBusConnection& bus, QObject* parent) : QObject(parent)
{
    if (!bus.isConnected())
        return;
    // Any sender: the server announces clicks to everyone listening.
    m_listening = QDBusConnection(bus).connect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                                               QStringLiteral("org.freedesktop.Notifications"),
                                               QStringLiteral("ActionInvoked"), this,
                                               SLOT(onActionInvoked(uint, QString)));
}

void NotificationClicks::onActionInvoked(uint serverId, const QString& key)
{
    if (key != QLatin1String("default"))
        return;
    // Other programs' notifications arrive here too; their ids normally have no record, and then
    // nothing is emitted.
    if (const auto action = NotificationRecords::take(serverId))
        Q_EMIT clicked(*action);
}

}  // namespace korvane::platform
