#include "platform/NoReplaceMove.h"

#include "platform/Trash.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::platform {

MoveResult moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    MoveResult r;
    if (syscall(SYS_renameat2, AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) {
        r.ok = true;
        return r;
    }
    r.errorCode = errno;
    if (r.errorCode == EEXIST)
        r.error = QStringLiteral("Something is already in that place");
    else if (r.errorCode == ENOENT)
        r.error = QStringLiteral("The item or the folder it goes back to no longer exists");
    else if (r.errorCode == EXDEV)
        r.error = QStringLiteral("It lies on another drive than the place it goes back to");
    else
        r.error = QString::fromLocal8Bit(strerror(r.errorCode));
    return r;
}

void forgetTrashRecord(const QString& formerTrashPath)
{
    if (const auto info = trashInfoPath(formerTrashPath))
        QFile::remove(*info);
}

bool existsNoFollow(const QString& path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace korvane::platform
