/*
 * Builds the list of volumes to show from a mount table, with sizes from statvfs, device traits
 * from sysfs and names from the by-label links. mountedVolumes() filters the mounts, picks one per
 * device number, drops those hidden by a later mount, and only then gathers figures and traits. It
 * asks the VolumeSource it is given for these, while the cloud mounts to skip come from
 * CloudClients::lastDiscovery().
 */
#include "platform/VolumeSource.h"

#include "platform/CloudClients.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <sys/statvfs.h>

namespace korvane::platform {

namespace {

// File systems that hold no one's files.
const QSet<QString>& pseudoTypes()
{
    // Matched by exact name, so each FUSE type to hide needs its own entry; other "fuse." types
    // remain candidates.
    static const QSet<QString> types = {
        QStringLiteral("proc"),       QStringLiteral("sysfs"),      QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),    QStringLiteral("devtmpfs"),   QStringLiteral("devpts"),
        QStringLiteral("securityfs"), QStringLiteral("debugfs"),    QStringLiteral("tracefs"),
        QStringLiteral("pstore"),     QStringLiteral("bpf"),        QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),  QStringLiteral("configfs"),   QStringLiteral("fusectl"),
        QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"),       QStringLiteral("tmpfs"),
        QStringLiteral("ramfs"),      QStringLiteral("selinuxfs"),  QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.portal"), QStringLiteral("fuse.lxcfs"), QStringLiteral("squashfs")};
    return types;
}

bool under(const QString& path, const QString& folder)
{
    // The added slash keeps siblings apart: "/run/media" is under "/run", "/runner" is not.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Places the system keeps for itself, even when a real file system is there.
bool systemPlace(const QString& mountPoint)
{
    // Desktops mount removable disks below /run/media, so that part stays visible:
    // "/run/media/me/USB" passes, "/run/user/1000" doesn't.
    if (under(mountPoint, QStringLiteral("/run")))
        return !under(mountPoint, QStringLiteral("/run/media"));
    for (const char* folder : {"/proc", "/sys", "/dev", "/boot", "/efi", "/snap", "/var/snap", "/var/lib/docker",
                               "/var/lib/containers"}) {
        if (under(mountPoint, QLatin1String(folder)))
            return true;
    }
    return false;
}

QByteArray readSmall(const QString& path)
{
    // sysfs values end in a newline; trimming lets callers compare with "1". A file that can't be
    // opened reads as empty, so a missing attribute counts as not set.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(4096).trimmed() : QByteArray();
}

// by-label names escape blanks and other bytes as \xHH.
QString decodeLabel(const QString& escaped)
{
    QByteArray raw = QFile::encodeName(escaped);
    QByteArray out;
    // In "My\x20Disk" the backslash is at i = 2, the digits "20" give byte 32, and i moves to 5,
    // so the loop's own step lands on "D". Bytes are gathered first and read as UTF-8 at the end,
    // because one character may be spread over several escapes. A backslash without valid digits
    // is kept as it is.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bool ok = false;
            const int value = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += raw[i];
    }
    return QString::fromUtf8(out);
}

int64_t bytes(uint64_t count, uint64_t unit)
{
    // The 128-bit product can't overflow. 2^52 blocks of 4096 bytes make 2^64, which would wrap to
    // 0 in 64 bits; here the result is capped at INT64_MAX.
    const unsigned __int128 product = (unsigned __int128)count * unit;
    return product > (unsigned __int128)INT64_MAX ? INT64_MAX : int64_t(product);
}

}  // namespace

VolumeSource::VolumeSource(QString mountInfoPath, QString sysRoot, QString devRoot)
    : m_mountInfoPath(std::move(mountInfoPath)), m_sysRoot(std::move(sysRoot)), m_devRoot(std::move(devRoot))
{
}

QByteArray VolumeSource::mountInfo() const
{
    QFile f(m_mountInfoPath);
    // A proc file reports no size; read until it ends.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::optional<FsFigures> VolumeSource::statFs(const QString& mountPoint) const
{
    struct statvfs st {};
    if (statvfs(QFile::encodeName(mountPoint).constData(), &st) != 0)
        return std::nullopt;
    FsFigures f;
    f.blocks = st.f_blocks;
    f.bfree = st.f_bfree;
    f.bavail = st.f_bavail;
    // The block counts are in units of f_frsize; f_bsize stands in when that is reported as 0.
    f.frsize = st.f_frsize ? st.f_frsize : st.f_bsize;
    f.readOnly = st.f_flag & ST_RDONLY;
    return f;
}

bool VolumeSource::isDirectory(const QString& path) const
{
    return QFileInfo(path).isDir();
}

QString VolumeSource::kernelName(unsigned major, unsigned minor) const
{
    // The link "dev/block/8:1" leads to the device's own folder, whose last part is the kernel
    // name, such as "sda1". A missing link has no canonical path and so gives an empty name.
    const QString link = m_sysRoot + QStringLiteral("/dev/block/%1:%2").arg(major).arg(minor);
    const QString real = QFileInfo(link).canonicalFilePath();
    return real.isEmpty() ? QString() : QFileInfo(real).fileName();
}

// Expects a resolved sysfs folder, since the traits are partly read from the path itself. `depth`
// counts the steps taken down through stacked devices.
BlockDevice VolumeSource::describe(const QString& deviceDir, int depth) const
{
    BlockDevice d;
    if (deviceDir.isEmpty() || !QFileInfo(deviceDir).isDir())
        return d;
    // Set once the folder exists. Attributes missing below it read as false and don't make the
    // device unknown.
    d.known = true;
    // A partition's own attributes live on the whole disk above it.
    const QString disk = QFileInfo::exists(deviceDir + QStringLiteral("/partition"))
                             ? QFileInfo(deviceDir).path()
                             : deviceDir;
    d.removable = readSmall(disk + QStringLiteral("/removable")) == "1";
    d.loop = !readSmall(disk + QStringLiteral("/loop/backing_file")).isEmpty();
    // The resolved path runs through the buses the disk hangs on, so a USB disk has a part such as
    // "/usb2/" in it.
    d.external = disk.contains(QLatin1String("/usb")) || disk.contains(QLatin1String("/firewire"))
                 || disk.contains(QLatin1String("/thunderbolt"));
    d.isVirtual = disk.contains(QLatin1String("/devices/virtual/"));
    // Loop devices are virtual too but are already described by their backing file. The depth
    // limit ends the descent after four steps; LVM on encryption on RAID takes three to reach a
    // disk.
    if (d.isVirtual && !d.loop && depth < 4) {
        // Device-mapper (LVM, encryption) and RAID sit on real disks listed as
        // slaves: the volume is as internal or removable as they are.
        const QStringList slaves = QDir(disk + QStringLiteral("/slaves")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (!slaves.isEmpty()) {
            // The first slave stands for the rest. It may be a partition, in which case the nested
            // call moves up to its disk.
            const QString below = QFileInfo(m_sysRoot + QStringLiteral("/class/block/") + slaves.first()).canonicalFilePath();
            const BlockDevice under = describe(below, depth + 1);
            if (under.known) {
                // Taking over isVirtual as well lets an encrypted volume on an internal disk count
                // as internal in mountedVolumes().
                d.removable = under.removable;
                d.external = under.external;
                d.loop = under.loop;
                d.isVirtual = under.isVirtual;
            }
        }
    }
    return d;
}

BlockDevice VolumeSource::blockDevice(unsigned major, unsigned minor) const
{
    if (major == 0)
        return {};  // no block device: network and other sourceless file systems
    const QString link = m_sysRoot + QStringLiteral("/dev/block/%1:%2").arg(major).arg(minor);
    return describe(QFileInfo(link).canonicalFilePath(), 0);
}

QString VolumeSource::label(unsigned major, unsigned minor) const
{
    const QString name = kernelName(major, minor);
    if (name.isEmpty())
        return {};
    const QDir labels(m_devRoot + QStringLiteral("/disk/by-label"));
    // QDir::System is needed because links to device nodes count as system files and would not be
    // listed without it.
    const QStringList entries = labels.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        // Only the last part of the target is compared: a link to "../../sda1" matches the kernel
        // name "sda1". The first match wins.
        const QString target = QFileInfo(labels.filePath(entry)).symLinkTarget();
        if (!target.isEmpty() && QFileInfo(target).fileName() == name)
            return decodeLabel(entry);
    }
    return {};
}

QList<VolumeFacts> mountedVolumes(const VolumeSource& source)
{
    const QList<MountEntry> entries = parseMountInfo(source.mountInfo());

    // The mounts worth showing, then one per file system: the root mount,
    // else a mount of the whole file system, else the shortest mount point.
    // Cloud mounts are the cloud drives' (and a hung remote would block the
    // folder check below), so they are left out before anything is asked of them.
    QSet<QString> cloudMounts;
    for (const CloudRoot& r : CloudClients::lastDiscovery()) {
        if (r.fuse)
            cloudMounts.insert(r.path);
    }
    QList<MountEntry> candidates;
    for (const MountEntry& e : entries) {
        if (e.fsType == QLatin1String("fuse.rclone") || cloudMounts.contains(e.mountPoint)
            || (e.fsType.startsWith(QLatin1String("fuse")) && e.mountPoint.endsWith(QLatin1String("/pCloudDrive"))))
            continue;
        // The folder check comes last because it touches the mount itself; the tests before it
        // need only the table's text.
        if (pseudoTypes().contains(e.fsType) || systemPlace(e.mountPoint) || !source.isDirectory(e.mountPoint))
            continue;
        candidates.append(e);
    }
    // Tuples compare from left to right and the smallest wins. For two mounts of one device, both
    // with root "/@x", "/" ranks (0, 1, 1) and beats "/home" with (1, 1, 5).
    auto rank = [](const MountEntry& e) {
        return std::make_tuple(e.mountPoint == QLatin1String("/") ? 0 : 1, e.root == QLatin1String("/") ? 0 : 1,
                               e.mountPoint.size());
    };
    QHash<QString, int> best;  // device → index into candidates
    for (int i = 0; i < candidates.size(); ++i) {
        const MountEntry& e = candidates[i];
        // Sourceless file systems (major 0) are told apart by device number
        // alone; two network shares never share one.
        const QString key = QStringLiteral("%1:%2").arg(e.major).arg(e.minor);
        const auto it = best.find(key);
        // On equal rank the earlier mount stays, as only a strictly smaller one replaces it.
        if (it == best.end() || rank(e) < rank(candidates[*it]))
            best[key] = i;
    }
    // A later mount over the same place hides the earlier one.
    QHash<QString, int> lastAt;
    // Goes through all entries, not just the candidates, so a mount that was filtered out still
    // hides what lies under it: a disk at /mnt covered by a tmpfs at /mnt is not listed.
    for (int i = 0; i < entries.size(); ++i)
        lastAt[entries[i].mountPoint] = entries[i].id;

    QList<VolumeFacts> volumes;
    for (int i = 0; i < candidates.size(); ++i) {
        const MountEntry& e = candidates[i];
        // The key must be built just as it was when `best` was filled, or no candidate would match
        // its own index.
        if (best.value(QStringLiteral("%1:%2").arg(e.major).arg(e.minor)) != i || lastAt.value(e.mountPoint) != e.id)
            continue;
        const auto figures = source.statFs(e.mountPoint);
        if (!figures)
            continue;
        VolumeFacts v;
        v.mountPoint = e.mountPoint;
        v.total = bytes(figures->blocks, figures->frsize);
        // bfree counts all free blocks, bavail only those open to ordinary users. With 1000 and
        // 950 blocks of 4096 bytes, these two lines give 4096000 and 3891200.
        v.available = bytes(figures->bfree, figures->frsize);
        v.importantAvailable = bytes(figures->bavail, figures->frsize);
        v.isRoot = e.mountPoint == QLatin1String("/");
        v.isBrowsable = true;
        // Either is enough: the file system's own flag or the one in the mount's entry.
        v.isReadOnly = figures->readOnly || e.readOnly();
        const QString label = source.label(e.major, e.minor);
        if (!label.isEmpty())
            v.name = label;
        const BlockDevice device = source.blockDevice(e.major, e.minor);
        // For an unknown device, such as a network share, the four fields below keep their
        // defaults.
        if (device.known) {
            v.isRemovable = device.removable;
            // A USB disk may report removable as 0; being external still makes it ejectable, and
            // the next line keeps it from counting as internal.
            v.isEjectable = device.removable || device.external || device.loop;
            v.isInternal = !device.removable && !device.external && !device.loop && !device.isVirtual;
            v.isDiskImage = device.loop;
        }
        volumes.append(v);
    }
    return volumes;
}

}  // namespace korvane::platform
