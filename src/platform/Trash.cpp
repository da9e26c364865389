#include "platform/Trash.h"

#include "platform/FileSwap.h"

#include <QDateTime>
#include <QDir>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::platform {

namespace {
QByteArray enc(const QString& s) { return QFile::encodeName(s); }

QString errorSentence(const QString& path, int code)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return QStringLiteral("“%1” couldn't be moved to the Trash: %2.").arg(name, QString::fromLocal8Bit(strerror(code)));
}

int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    return int(syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
}

// A folder that exists as a real folder (not a link), made with mode 0700 when missing.
bool ensureDir(const QString& path)
{
    const QByteArray p = enc(path);
    if (mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ensureTrash(const QString& trash)
{
    return ensureDir(trash) && ensureDir(trash + QStringLiteral("/files")) && ensureDir(trash + QStringLiteral("/info"));
}

// The mount point that holds `path`: climb while the device stays the same.
QString topDir(const QString& path, dev_t dev)
{
    QString cur = path;
    for (;;) {
        const qsizetype slash = cur.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash <= 0 ? QStringLiteral("/") : cur.left(slash);
        struct stat st {};
        if (parent == cur || lstat(enc(parent).constData(), &st) != 0 || st.st_dev != dev)
            return cur == path ? parent : cur;
        if (parent == QLatin1String("/"))
            return parent;
        cur = parent;
    }
}

// The Trash a drive offers for this user: "$top/.Trash/$uid" when ".Trash"
// is a real sticky folder, else "$top/.Trash-$uid".
QString driveTrash(const QString& top)
{
    const QString base = top == QLatin1String("/") ? QString() : top;
    const QString uid = QString::number(getuid());
    const QString shared = base + QStringLiteral("/.Trash");
    struct stat st {};
    if (lstat(enc(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString mine = shared + QLatin1Char('/') + uid;
        if (ensureTrash(mine))
            return mine;
    }
    return base + QStringLiteral("/.Trash-") + uid;
}

QString numbered(const QString& name, int n)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        return name.left(dot) + QStringLiteral(" %1").arg(n) + name.mid(dot);
    return name + QStringLiteral(" %1").arg(n);
}
}  // namespace

QString homeTrashDir()
{
    QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (dataHome.isEmpty())
        dataHome = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
}

namespace {
enum class TrashPlacing { Rename, HardLink, Copy };

// Copies the regular file `from` (no link followed) into the new file `to`
// (created exclusively) with its dates and permissions, durably. 0 or an errno.
int copyFileDurably(const QByteArray& from, const QByteArray& to)
{
    const auto source = fileState(from);
    if (!source || !source->regular)
        return source ? EINVAL : errno;
    if (!writeNewFileDurably(to, {}))
        return errno ? errno : EIO;
    const SwapOutcome copied = overwriteContents(to, from);
    if (!copied.ok) {
        unlink(to.constData());
        return copied.errorCode ? copied.errorCode : EIO;
    }
    carryTimesAndMode(*source, to);
    return 0;
}

void syncFolderOf(const QString& path)
{
    const int fd = open(enc(path.left(path.lastIndexOf(QLatin1Char('/')))).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

TrashMove placeInTrash(const QString& rawPath, TrashPlacing how);
}  // namespace

TrashMove moveToTrash(const QString& rawPath)
{
    return placeInTrash(rawPath, TrashPlacing::Rename);
}

TrashMove linkIntoTrash(const QString& rawPath)
{
    return placeInTrash(rawPath, TrashPlacing::HardLink);
}

TrashMove copyIntoHomeTrash(const QString& rawPath)
{
    return placeInTrash(rawPath, TrashPlacing::Copy);
}

namespace {
TrashMove placeInTrash(const QString& rawPath, TrashPlacing how)
{
    TrashMove out;
    const QString path = QDir::cleanPath(rawPath);
    const auto fail = [&](int code) {
        out.ok = false;
        out.errorCode = code;
        out.error = errorSentence(path, code);
        return out;
    };
    struct stat item {};
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')) || lstat(enc(path).constData(), &item) != 0)
        return fail(path.isEmpty() || !path.startsWith(QLatin1Char('/')) ? EINVAL : errno);

    QString trash = homeTrashDir();
    QDir().mkpath(trash.left(trash.lastIndexOf(QLatin1Char('/'))));
    struct stat homeSt {};
    const bool homeOk = lstat(enc(trash.left(trash.lastIndexOf(QLatin1Char('/')))).constData(), &homeSt) == 0;
    QString infoPathValue;
    if (how == TrashPlacing::Copy || (homeOk && homeSt.st_dev == item.st_dev)) {
        infoPathValue = path;
    } else {
        const QString top = topDir(path, item.st_dev);
        trash = driveTrash(top);
        infoPathValue = top == QLatin1String("/") ? path.mid(1) : path.mid(top.size() + 1);
    }
    if (path == trash || path.startsWith(trash + QLatin1Char('/')))
        return fail(EINVAL);  // never trash the Trash or what already lies in it
    if (!ensureTrash(trash))
        return fail(errno ? errno : EACCES);

    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(infoPathValue, "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
        + "\n";
    for (int n = 1; n < 100000; ++n) {
        const QString candidate = numbered(name, n);
        const QByteArray infoFile = enc(trash + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo"));
        // The info file is created exclusively: it claims the name.
        const int fd = open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        const bool written = write(fd, info.constData(), size_t(info.size())) == info.size()
            && (how == TrashPlacing::Rename || fsync(fd) == 0);
        const int closeErr = close(fd);
        if (!written || closeErr != 0) {
            const int code = errno ? errno : EIO;
            unlink(infoFile.constData());
            return fail(code);
        }
        const QString target = trash + QStringLiteral("/files/") + candidate;
        int placed = -1;
        int code = 0;
        switch (how) {
        case TrashPlacing::Rename:
            placed = renameNoReplace(enc(path), enc(target));
            code = errno;
            break;
        case TrashPlacing::HardLink:
            // linkat without AT_SYMLINK_FOLLOW links the entry itself.
            placed = linkat(AT_FDCWD, enc(path).constData(), AT_FDCWD, enc(target).constData(), 0);
            code = errno;
            break;
        case TrashPlacing::Copy:
            code = copyFileDurably(enc(path), enc(target));
            placed = code ? -1 : 0;
            break;
        }
        if (placed == 0) {
            if (how != TrashPlacing::Rename) {
                syncFolderOf(target);
                syncFolderOf(trash + QStringLiteral("/info/x"));
            }
            out.ok = true;
            out.trashPath = target;
            return out;
        }
        unlink(infoFile.constData());
        if (code == EEXIST)
            continue;  // an item without info file holds the name
        return fail(code);
    }
    return fail(EEXIST);
}
}  // namespace

std::optional<QString> trashInfoPath(const QString& itemInTrash)
{
    const QString p = QDir::cleanPath(itemInTrash);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    const QString folder = p.left(slash);
    if (!folder.endsWith(QLatin1String("/files")))
        return std::nullopt;
    const QString trash = folder.left(folder.size() - 6);
    return trash + QStringLiteral("/info/") + p.mid(slash + 1) + QStringLiteral(".trashinfo");
}

}  // namespace korvane::platform
