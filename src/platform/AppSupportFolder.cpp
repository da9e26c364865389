/*
 * Builds the folder's path as text without touching the disk; a trailing slash is dropped, so
 * "/data/" gives "/data/Korvane".
 */
#include "platform/AppSupportFolder.h"

#include <QDir>

namespace korvane::platform {

QString appSupportFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base) + QStringLiteral("/Korvane");
}

}  // namespace korvane::platform
