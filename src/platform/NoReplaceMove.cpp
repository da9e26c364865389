#include "platform/NoReplaceMove.h"

#include "platform/NoFollowWalk.h"
#include "platform/PermanentDelete.h"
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
    return moveNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

MoveResult moveNoReplace(const QByteArray& from, const QByteArray& to)
{
    // Both ends are reached by the no-follow walk: a folder on either path
    // that is (or became) a link stops the move instead of steering it.
    MoveResult r;
    const HeldParent source = openParentNoFollow(from.toStdString());
    const HeldParent target = openParentNoFollow(to.toStdString());
    if (!source.ok() || !target.ok()) {
        r.errorCode = !source.ok() ? source.error() : target.error();
    } else if (syscall(SYS_renameat2, source.fd(), source.name().c_str(), target.fd(), target.name().c_str(),
                       RENAME_NOREPLACE) == 0) {
        r.ok = true;
        return r;
    } else {
        r.errorCode = errno;
    }
    if (r.errorCode == EEXIST)
        r.error = QStringLiteral("Something is already in that place");
    else if (r.errorCode == ENOENT)
        r.error = QStringLiteral("The item or the folder it goes back to no longer exists");
    else if (r.errorCode == EXDEV)
        r.error = QStringLiteral("It lies on another drive than the place it goes back to");
    else if (r.errorCode == ELOOP)
        r.error = QStringLiteral("A folder on the way is a link, so nothing was moved");
    else
        r.error = QString::fromLocal8Bit(strerror(r.errorCode));
    return r;
}

void forgetTrashRecord(const QString& formerTrashPath)
{
    if (const auto info = trashInfoPath(formerTrashPath))
        QFile::remove(*info);
}

void forgetTrashRecord(const QByteArray& formerTrashPath)
{
    const qsizetype slash = formerTrashPath.lastIndexOf('/');
    if (slash <= 0 || slash + 1 >= formerTrashPath.size())
        return;
    const QByteArray folder = formerTrashPath.left(slash);
    if (!folder.endsWith("/files"))
        return;
    const QByteArray info = folder.chopped(6) + "/info/" + formerTrashPath.mid(slash + 1) + ".trashinfo";
    removeEntryNoFollow(info.toStdString());
}

bool existsNoFollow(const QString& path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace korvane::platform
