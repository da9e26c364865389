/*
 * Claims a name in the Trash by creating its record file, using POSIX calls so that creation is
 * exclusive and the modes are explicit. The folders are made first, then the record is opened,
 * written and closed; a failure after the open removes the file again, which gives the name back.
 */
#include "platform/TrashRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

QString trashRecordFile(const QString& trashBase, const QString& name)
{
    return trashBase + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
}

bool reserveTrashRecord(const QString& trashBase, const QString& name, const QString& originalPath,
                        const QDateTime& deletedAt, QString* error)
{
    // A new Trash is the person's alone, as desktops make it; an existing
    // one is left as it is.
    QDir().mkpath(QFileInfo(trashBase).path());
    // The base comes first because mkdir makes one level at a time. Results aren't checked: an
    // existing folder is fine, and one that couldn't be made shows up as the open failing below.
    for (const QString& dir : {trashBase, trashBase + QStringLiteral("/files"), trashBase + QStringLiteral("/info")})
        mkdir(QFile::encodeName(dir).constData(), 0700);
    const QByteArray path = QFile::encodeName(trashRecordFile(trashBase, name));
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = errno == EEXIST ? QStringLiteral("The Trash already holds an item named “%1”.").arg(name)
                                     : QStringLiteral("The Trash's record for “%1” could not be written.").arg(name);
        return false;
    }
    QByteArray text = "[Trash Info]\nPath=";
    // Slashes stay, other special bytes are encoded: "/home/a b" becomes "/home/a%20b". A newline
    // becomes %0A, so a path can't add lines to the record.
    text += QUrl::toPercentEncoding(QFile::encodeName(originalPath), "/");
    text += "\nDeletionDate=";
    text += deletedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    text += '\n';
    const bool ok = write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    // close() stands first in the test so that the descriptor is closed after a short write too.
    if (close(fd) != 0 || !ok) {
        unlink(path.constData());
        if (error)
            *error = QStringLiteral("The Trash's record for “%1” could not be written.").arg(name);
        return false;
    }
    return true;
}

}  // namespace korvane::platform
