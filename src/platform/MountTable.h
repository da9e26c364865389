#pragma once
// The kernel's table of mounts (/proc/self/mountinfo), parsed from its text.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::platform {

struct MountEntry {
    int id = 0;
    int parentId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    QString root;        // the folder of the file system mounted here ("/" for all of it)
    QString mountPoint;
    QStringList options; // per-mount options (ro, noatime, …)
    QString fsType;
    QString source;      // the device or other source ("/dev/sda1", "tmpfs", …)
    bool readOnly() const { return options.contains(QStringLiteral("ro")); }
};

// One entry per well-formed line, in the kernel's order; lines that do not
// parse are skipped. Octal escapes (\040 for a blank …) are decoded.
QList<MountEntry> parseMountInfo(const QByteArray& text);

}  // namespace korvane::platform
