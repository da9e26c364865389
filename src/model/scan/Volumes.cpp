#include "model/scan/Volumes.h"

#include "platform/OsRelease.h"
#include "platform/VolumeSource.h"

#include <algorithm>
#include <atomic>

namespace korvane::Volumes {

namespace {

std::atomic<const platform::VolumeSource*> g_testSource{nullptr};

// A mount point's last two parts ("/mnt/a/mnt" → "a/mnt"), so two disks
// mounted at places with one last name ("mnt") still differ; one part when
// there is only one ("/data" → "data"). Under the desktop's own mount
// folders (/media/<user>/…, /run/media/<user>/…) the last part is already
// the name the desktop gave the disk, and the user's name adds nothing.
QString mountPlaceName(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == QLatin1String("/"))
        return p;
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool desktopMount = (parts.size() == 3 && parts[0] == QLatin1String("media"))
                              || (parts.size() == 4 && parts[0] == QLatin1String("run")
                                  && parts[1] == QLatin1String("media"))
                              || (parts.size() == 2 && parts[0] == QLatin1String("media"));
    if (parts.isEmpty())
        return p;  // no place at all: nothing to name it by
    if (desktopMount || parts.size() < 2)
        return parts.last();
    return parts[parts.size() - 2] + QLatin1Char('/') + parts.last();
}

}  // namespace

QString displayName(const QString& mountPoint, const std::optional<QString>& label)
{
    // A separate /home is the person's own disk whatever its label says
    // ("home", a partition name): "Home" is what they call it.
    if (mountPoint == QLatin1String("/home"))
        return QStringLiteral("Home");
    if (label && !label->isEmpty())
        return *label;
    // The system disk has no name of its own without a label; "/" means
    // nothing to most people, the system's name does.
    if (mountPoint == QLatin1String("/"))
        return platform::osRelease().shortName();
    return mountPlaceName(mountPoint);
}

void setSourceForTesting(const platform::VolumeSource* source)
{
    g_testSource.store(source);
}

QList<VolumeInfo> list()
{
    if (const platform::VolumeSource* source = g_testSource.load())
        return fromFacts(platform::mountedVolumes(*source));
    const platform::VolumeSource system;
    return fromFacts(platform::mountedVolumes(system));
}

QList<VolumeInfo> fromFacts(const QList<platform::VolumeFacts>& facts)
{
    QList<VolumeInfo> volumes;
    for (const platform::VolumeFacts& f : facts) {
        if (!f.isBrowsable.value_or(true))
            continue;
        if (!f.total || *f.total <= 0)
            continue;
        VolumeInfo v;
        v.url = QUrl::fromLocalFile(f.mountPoint);
        v.total = *f.total;
        v.available = f.available.value_or(0);
        v.importantAvailable = f.importantAvailable.value_or(v.available);
        v.isRoot = f.isRoot ? *f.isRoot : f.mountPoint == QLatin1String("/");
        v.canEject = !v.isRoot
                     && (f.isEjectable.value_or(false) || f.isRemovable.value_or(false) || !f.isInternal.value_or(false));
        v.isInternal = f.isInternal.value_or(false);
        v.name = displayName(f.mountPoint, f.name);
        v.isDiskImage = v.canEject && f.isDiskImage;
        v.isReadOnly = f.isReadOnly.value_or(false);
        volumes.append(v);
    }
    // Plain code-point order, so the list reads the same in every locale
    // ("Backup" before "archive").
    std::stable_sort(volumes.begin(), volumes.end(), [](const VolumeInfo& a, const VolumeInfo& b) {
        if (a.isRoot != b.isRoot)
            return a.isRoot;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return volumes;
}

}  // namespace korvane::Volumes
