#include "platform/NotificationClicks.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvane::platform {

namespace {
constexpr int kMaxRecords = 64;
QMutex g_clicksLock;
QString g_fileOverride;

// Holds an advisory lock on "<file>.lock" for a read-modify-write.
class FileLock {
public:
    explicit FileLock(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FileLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }

private:
    int m_fd = -1;
};

QJsonArray load(const QString& path)
{
    const CheckedRead read = readCheckedFile(path, 256 * 1024);
    if (!read.ok())
        return {};
    return QJsonDocument::fromJson(read.data).array();  // anything malformed reads as no records
}

void save(const QString& path, const QJsonArray& records)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(records).toJson(QJsonDocument::Compact));
    f.commit();
}
}  // namespace

namespace NotificationRecords {

QString file()
{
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
    FileLock lock(path);
    QJsonArray records = load(path);
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        if (uint(records.at(i).toObject().value(QStringLiteral("id")).toInteger()) == serverId)
            records.removeAt(i);
    }
    records.append(QJsonObject{{QStringLiteral("id"), qint64(serverId)}, {QStringLiteral("action"), action}});
    while (records.size() > kMaxRecords)
        records.removeFirst();
    save(path, records);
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
        save(path, records);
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
    if (const auto action = NotificationRecords::take(serverId))
        Q_EMIT clicked(*action);
}

}  // namespace korvane::platform
