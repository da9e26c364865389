#include "platform/AppPaths.h"

#include "platform/CheckedRead.h"
#include "platform/RealPath.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::AppPaths {

namespace {
QString envDir(const char* name, const QString& fallbackUnderHome)
{
    const QByteArray v = qgetenv(name);
    // The XDG rules ignore relative values.
    if (!v.isEmpty() && v.startsWith('/'))
        return QString::fromLocal8Bit(v);
    return home() + fallbackUnderHome;
}

QString configHome() { return envDir("XDG_CONFIG_HOME", QStringLiteral("/.config")); }
QString dataHome() { return envDir("XDG_DATA_HOME", QStringLiteral("/.local/share")); }
QString cacheHome() { return envDir("XDG_CACHE_HOME", QStringLiteral("/.cache")); }

// Makes `path` (parents as needed) and checks it is a real folder of ours
// that only we can enter.
bool ensurePrivateDir(const QString& path)
{
    QDir().mkpath(path);
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && chmod(p.constData(), 0700) != 0)
        return false;
    return true;
}

// $HOME as given, without trailing slashes (the system's answer when unset).
QByteArray givenHome()
{
    QByteArray h = qgetenv("HOME");
    if (h.isEmpty())
        h = QFile::encodeName(QDir::homePath());
    while (h.size() > 1 && h.endsWith('/'))
        h.chop(1);
    return h;
}
}  // namespace

QString home()
{
    // Resolved once per value of HOME: a tilde path is asked for per row,
    // and realpath walks every component. Only a home that exists is kept,
    // so one made later is resolved again; a relative HOME stays as given.
    static std::mutex lock;
    static QByteArray cachedGiven, cachedReal;
    const QByteArray given = givenHome();
    if (!given.startsWith('/'))
        return QFile::decodeName(given);
    {
        std::lock_guard guard(lock);
        if (given == cachedGiven)
            return QFile::decodeName(cachedReal);
    }
    if (const std::optional<QByteArray> real = platform::realPathBytes(given)) {
        std::lock_guard guard(lock);
        cachedGiven = given;
        cachedReal = *real;
        return QFile::decodeName(*real);
    }
    // A home that doesn't exist: the folders above it resolved, its own name kept.
    const std::optional<QByteArray> place = platform::realPlaceBytes(given);
    return QFile::decodeName(place && !place->isEmpty() ? *place : given);
}

QString realForm(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QByteArray clean = QFile::encodeName(QDir::cleanPath(path));
    std::optional<QByteArray> real = platform::realPathBytes(clean);
    if (!real)
        real = platform::realPlaceBytes(clean);
    return QFile::decodeName(real && !real->isEmpty() ? *real : clean);
}

QString userDefaultsFile()
{
    const QString path = configHome() + QStringLiteral("/Korvane/Korvane.conf");
    // QSettings opens and reads the file itself, following links and waiting
    // on a pipe. So every caller first gets the file checked by the stored-file
    // reader's rules; one that fails them is moved aside like an unreadable
    // history, and the settings start from their defaults.
    const platform::CheckedRead read = platform::readCheckedFile(path, kUserDefaultsMaxBytes);
    if (!read.ok() && read.status != platform::CheckedRead::Status::Missing)
        platform::moveAsideUnreadable(path);
    return path;
}

QString foreignDefaultsFile(const QString& domain)
{
    if (domain.contains(QLatin1Char('.'))) {
        const QString name = domain.section(QLatin1Char('.'), -1);
        return configHome() + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral(".conf");
    }
    return configHome() + QLatin1Char('/') + domain + QStringLiteral(".conf");
}

QString appSupportPath()
{
    return dataHome() + QStringLiteral("/Korvane");
}

QString appSupportDir()
{
    const QString dir = appSupportPath();
    QDir().mkpath(dir);
    return dir;
}

QString privateTempDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/')) {
        const QString dir = QString::fromLocal8Bit(runtime) + QStringLiteral("/korvane");
        if (ensurePrivateDir(dir))
            return dir;
    }
    const QString parent = cacheHome() + QStringLiteral("/korvane");
    const QString dir = parent + QStringLiteral("/run");
    if (ensurePrivateDir(dir))
        return dir;
    return QString();
}

}  // namespace korvane::AppPaths
