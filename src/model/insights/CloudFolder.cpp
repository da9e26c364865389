/*
 * Turns discovered cloud roots and scanned volumes into destinations for a move, and tells which
 * cloud service holds a path. all() runs a new discovery, while serviceOf() reads the result of
 * the last one, so its answer is as current as that discovery. drives() and movableClouds() filter
 * the list they are handed and keep its order.
 */
#include "model/insights/CloudFolder.h"

#include "model/scan/Fmt.h"
#include "model/scan/PersonalFiles.h"
#include "platform/CloudClients.h"

#include <QStringList>

namespace korvane::CloudFolder {

QString friendlyName(const QString& folderName)
{
    // "OneDrive-Work-2" gives "OneDrive". A name made of dashes alone has no pieces left and is
    // returned whole.
    const QStringList pieces = folderName.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString first = pieces.isEmpty() ? folderName : pieces.first();
    if (first == QLatin1String("GoogleDrive"))
        return QStringLiteral("Google Drive");
    return first;
}

QString displayName(const platform::CloudRoot& root)
{
    return root.account.isEmpty() ? root.service : root.service + QStringLiteral(" (") + root.account + QLatin1Char(')');
}

QList<Destination> all()
{
    QList<Destination> out;
    for (const platform::CloudRoot& r : platform::CloudClients::discoverNow(PersonalFiles::home())) {
        Destination d;
        d.id = r.path;
        d.kind = Destination::Kind::Cloud;
        d.name = displayName(r);
        d.url = r.path;
        // movableClouds() filters on this flag, so a root with neither property is listed here but
        // is not offered for a move.
        d.canFreeLocalCopy = r.fuse || r.placeholders;
        out.append(d);
    }
    return out;
}

std::optional<QString> serviceOf(const QString& path)
{
    const platform::CloudRoot* best = nullptr;
    // `best` points into this list, so the local copy has to live until the service is read at the
    // end.
    const QList<platform::CloudRoot> roots = platform::CloudClients::lastDiscovery();
    for (const platform::CloudRoot& r : roots) {
        const bool inside = path == r.path || path.startsWith(r.path + QLatin1Char('/'));
        // With nested roots the longest path wins. The slash added above keeps /home/ana/Drive2
        // out of /home/ana/Drive.
        if (inside && (!best || r.path.size() > best->path.size()))
            best = &r;
    }
    return best ? std::optional<QString>(best->service) : std::nullopt;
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
        // A volume of unknown identity stays in the list. Without the empty check, two failed
        // lookups would compare equal and drop it.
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
