/*
 * Counts the numerically named folders in a mount's ".snapshots" that hold a "snapshot" folder; a
 * missing or linked ".snapshots" gives 0.
 */
#include "platform/Snapshots.h"

#include <QDir>
#include <QFileInfo>

namespace korvane::platform {

int listedSnapshotCount(const QString& mountPoint)
{
    // The root mount becomes an empty prefix, so "/" gives "/.snapshots" and not "//.snapshots".
    const QString base = (mountPoint == QLatin1String("/") ? QString() : mountPoint) + QStringLiteral("/.snapshots");
    const QFileInfo info(base);
    if (!info.isDir() || info.isSymLink())
        return 0;
    int count = 0;
    const QStringList entries = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toULongLong(&numeric);
        if (numeric && QFileInfo(base + QLatin1Char('/') + entry + QStringLiteral("/snapshot")).isDir())
            ++count;
    }
    return count;
}

}  // namespace korvane::platform
