#include "model/insights/CloudFolder.h"

#include "model/scan/Fmt.h"

#include <QStringList>

namespace korvane::CloudFolder {

QString friendlyName(const QString& folderName)
{
    const QStringList pieces = folderName.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString first = pieces.isEmpty() ? folderName : pieces.first();
    if (first == QLatin1String("GoogleDrive"))
        return QStringLiteral("Google Drive");
    return first;
}

}  // namespace korvane::CloudFolder

namespace korvane::CloudFolder {

QList<Destination> drives(const QList<VolumeInfo>& volumes, const std::function<QString(const QString&)>& fileSystemOf,
                          const std::function<bool(const QString&)>& writable)
{
    // Moving onto the file system that holds "/" or the home folder frees
    // nothing on it.
    const QString rootFs = fileSystemOf ? fileSystemOf(QStringLiteral("/")) : QString();
    const QString homeFs = fileSystemOf ? fileSystemOf(Fmt::home()) : QString();
    QList<Destination> out;
    for (const VolumeInfo& v : volumes) {
        const QString path = v.path();
        if (v.isRoot || v.isReadOnly)
            continue;
        const QString fs = fileSystemOf ? fileSystemOf(path) : QString();
        if (!fs.isEmpty() && (fs == rootFs || fs == homeFs))
            continue;
        if (writable && !writable(path))
            continue;
        Destination d;
        d.id = path;
        d.kind = Destination::Kind::Drive;
        d.name = v.name;
        d.url = path;
        d.free = v.importantAvailable;
        out.append(d);
    }
    return out;
}

QList<Destination> movableClouds(const QList<Destination>& clouds)
{
    QList<Destination> out;
    for (const Destination& d : clouds) {
        if (d.kind == Destination::Kind::Cloud && d.canFreeLocalCopy)
            out.append(d);
    }
    return out;
}

}  // namespace korvane::CloudFolder
