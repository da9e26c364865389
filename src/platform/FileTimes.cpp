/*
 * Asks the mount before the file, so a time the mount has stopped updating isn't reported; a link
 * answers with its own time, in whole seconds.
 */
#include "platform/FileTimes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace korvane::platform {

std::optional<QDateTime> lastAccessTime(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct statvfs vfs {};
    if (::statvfs(p.constData(), &vfs) != 0)
        return std::nullopt;
    if (vfs.f_flag & ST_NOATIME)
        return std::nullopt;
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return std::nullopt;
    // Zero or earlier counts as no recorded time.
    if (st.st_atim.tv_sec <= 0)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(st.st_atim.tv_sec);
}

}  // namespace korvane::platform
