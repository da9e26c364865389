#pragma once
// What the system says about its mounted volumes, in the shape the volume
// list needs: the mount table, each file system's figures, the block device
// behind a mount (/sys/block: removable, bus, loop image) and its label.
// Tests replace pieces of it (a fake table and figures, a fixture /sys).
#include "platform/MountTable.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane::platform {

struct FsFigures {
    uint64_t blocks = 0;   // f_blocks
    uint64_t bfree = 0;    // f_bfree: free, including blocks kept for the administrator
    uint64_t bavail = 0;   // f_bavail: free for an ordinary account
    uint64_t frsize = 0;   // f_frsize
    bool readOnly = false; // ST_RDONLY
};

struct BlockDevice {
    bool known = false;     // the device was found under /sys
    bool removable = false; // its "removable" attribute (of the whole disk)
    bool external = false;  // reached through USB, FireWire or Thunderbolt
    bool loop = false;      // a loop device with a backing file: a mounted disk image
    bool isVirtual = false; // no hardware behind it (and none found below it)
};

class VolumeSource {
public:
    // Reads the real system under the given roots (tests point them at fixtures).
    explicit VolumeSource(QString mountInfoPath = QStringLiteral("/proc/self/mountinfo"),
                          QString sysRoot = QStringLiteral("/sys"), QString devRoot = QStringLiteral("/dev"));
    virtual ~VolumeSource() = default;

    virtual QByteArray mountInfo() const;
    virtual std::optional<FsFigures> statFs(const QString& mountPoint) const;
    virtual bool isDirectory(const QString& path) const;
    BlockDevice blockDevice(unsigned major, unsigned minor) const;
    // The file system's label (/dev/disk/by-label), empty when it has none.
    QString label(unsigned major, unsigned minor) const;

private:
    QString kernelName(unsigned major, unsigned minor) const;
    BlockDevice describe(const QString& deviceDir, int depth) const;

    QString m_mountInfoPath;
    QString m_sysRoot;
    QString m_devRoot;
};

// One volume's figures and flags, each absent when the system gives none.
struct VolumeFacts {
    QString mountPoint;
    std::optional<QString> name;
    std::optional<int64_t> total;
    std::optional<int64_t> available;
    std::optional<int64_t> importantAvailable;
    std::optional<bool> isRoot;
    std::optional<bool> isInternal;
    std::optional<bool> isBrowsable;
    std::optional<bool> isEjectable;
    std::optional<bool> isRemovable;
    std::optional<bool> isReadOnly;
    bool isDiskImage = false;
};

// The volumes a person would call their disks, in mount-table order:
// pseudo and runtime file systems, system-only places (/boot, /proc, /run
// outside /run/media, snap images), mounts on files rather than folders and
// second mounts of one file system (bind mounts, btrfs subvolumes) are left
// out; a volume whose figures cannot be read is left out.
QList<VolumeFacts> mountedVolumes(const VolumeSource& source);

}  // namespace korvane::platform
