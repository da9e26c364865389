/*
 * Runs mount tables written as text through the parser and the volume list, with a fixture device
 * tree and made-up disk figures in place of the machine's own. Each row that should disappear is
 * otherwise plausible, so a test shows which rule removed it. One test reads the real machine and
 * checks only what holds on any system; the last counts snapshot folders on disk.
 */
#include "platform/CloudClients.h"
#include "platform/MountTable.h"
#include "platform/Snapshots.h"
#include "platform/VolumeSource.h"
#include "support/FakeCloudClients.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::platform;

TEST(MountInfoParse, FieldsEscapesAndBrokenLines)
{
    // The number of optional fields before the lone "-" varies: one in the first row, two in the
    // second, none in the third. The file system type therefore has to be found from the
    // separator, not by a fixed position. The escapes are octal: \040 is a space, \134 a
    // backslash. The last four lines fail in turn on missing fields, a major number that isn't
    // one, a relative mount point and being empty.
    const QByteArray text =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
        "90 22 8:17 / /run/media/pat/My\\040Disk rw,nosuid master:3 shared:9 - vfat /dev/sdb1 rw\n"
        "91 22 0:50 /sub /mnt/back\\134slash ro - btrfs /dev/sdc rw\n"
        "garbage line\n"
        "92 22 x:1 / /bad rw - ext4 /dev/x rw\n"
        "93 22 8:1 / relative rw - ext4 /dev/x rw\n"
        "\n";
    const auto entries = parseMountInfo(text);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].id, 22);
    EXPECT_EQ(entries[0].major, 259u);
    EXPECT_EQ(entries[0].minor, 2u);
    EXPECT_EQ(entries[0].fsType, QStringLiteral("ext4"));
    EXPECT_EQ(entries[0].source, QStringLiteral("/dev/nvme0n1p2"));
    // The row contains "errors=remount-ro", so looking for "ro" anywhere in the options would
    // wrongly call it read-only.
    EXPECT_FALSE(entries[0].readOnly());
    EXPECT_EQ(entries[1].mountPoint, QStringLiteral("/run/media/pat/My Disk"));
    EXPECT_EQ(entries[1].fsType, QStringLiteral("vfat"));
    EXPECT_EQ(entries[2].root, QStringLiteral("/sub"));
    EXPECT_EQ(entries[2].mountPoint, QStringLiteral("/mnt/back\\slash"));
    // Here the mount's own options say ro while the file system's say rw; the mount's are enough.
    EXPECT_TRUE(entries[2].readOnly());
}

namespace {

// A fixture /sys with an internal NVMe disk, a USB stick, a loop image, an
// LVM volume on the NVMe disk, and /dev/disk/by-label.
struct FakeSystem : VolumeSource {
    FakeSystem(const QString& mountInfoText, const QString& sys, const QString& dev)
        : VolumeSource(QString(), sys, dev), text(mountInfoText.toUtf8())
    {
    }
    QByteArray mountInfo() const override { return text; }
    std::optional<FsFigures> statFs(const QString& mountPoint) const override
    {
        // A mount point without an entry counts as unreadable. Without this check, value() would
        // hand back default figures as if they had been read.
        if (!figures.contains(mountPoint))
            return std::nullopt;
        return figures.value(mountPoint);
    }
    // Everything is a folder unless listed, so the mount points needn't exist on disk.
    bool isDirectory(const QString& path) const override { return !files.contains(path); }

    QByteArray text;
    QHash<QString, FsFigures> figures;
    QSet<QString> files;
};

// Makes a device folder and the two links that lead to it, one by number and one by name. A
// partition's folder has to lie inside its disk's folder, so that the disk's own files can be
// found one level up.
void makeDevice(const QString& sys, const QString& devicePath, const QString& majorMinor, bool partition)
{
    QDir().mkpath(sys + devicePath);
    if (partition)
        test::writeFile(sys + devicePath + QStringLiteral("/partition"), "1\n");
    QDir().mkpath(sys + QStringLiteral("/dev/block"));
    QFile::link(sys + devicePath, sys + QStringLiteral("/dev/block/") + majorMinor);
    const QString name = devicePath.mid(devicePath.lastIndexOf('/') + 1);
    QDir().mkpath(sys + QStringLiteral("/class/block"));
    QFile::link(sys + devicePath, sys + QStringLiteral("/class/block/") + name);
}

}  // namespace

TEST(MountedVolumes, KeepsRealDisksOnceWithTheirFlags)
{
    const QString sys = test::makeTempDir(QStringLiteral("sys"));
    const QString dev = test::makeTempDir(QStringLiteral("dev"));
    const QString nvme = QStringLiteral("/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1");
    makeDevice(sys, nvme, QStringLiteral("259:0"), false);
    makeDevice(sys, nvme + QStringLiteral("/nvme0n1p2"), QStringLiteral("259:2"), true);
    test::writeFile(sys + nvme + QStringLiteral("/removable"), "0\n");
    const QString usb = QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host0/target0:0:0/0:0:0:0/block/sdb");
    makeDevice(sys, usb, QStringLiteral("8:16"), false);
    makeDevice(sys, usb + QStringLiteral("/sdb1"), QStringLiteral("8:17"), true);
    test::writeFile(sys + usb + QStringLiteral("/removable"), "0\n");  // USB disks often say 0
    const QString loop = QStringLiteral("/devices/virtual/block/loop0");
    makeDevice(sys, loop, QStringLiteral("7:0"), false);
    test::writeFile(sys + loop + QStringLiteral("/loop/backing_file"), "/home/pat/disk.img\n");
    test::writeFile(sys + loop + QStringLiteral("/removable"), "0\n");
    const QString dm = QStringLiteral("/devices/virtual/block/dm-0");
    makeDevice(sys, dm, QStringLiteral("254:0"), false);
    // This folder is empty: its name is all that ties the LVM volume to the NVMe partition, and
    // class/block has a link of that name.
    QDir().mkpath(sys + dm + QStringLiteral("/slaves/nvme0n1p2"));
    QDir().mkpath(dev + QStringLiteral("/disk/by-label"));
    // The link's target is never created in the fixture, so its file name, sdb1, has to be enough
    // for the match. The \x20 stands for a space in the label.
    QFile::link(QStringLiteral("../../sdb1"), dev + QStringLiteral("/disk/by-label/My\\x20Stick"));

    // Of these 14 rows five stay. Rows 22, 23 and 31 share device 259:2 and count once, as "/".
    const QString table =
        "22 1 259:2 /@ / rw - btrfs /dev/nvme0n1p2 rw\n"
        "23 22 259:2 /@home /home rw - btrfs /dev/nvme0n1p2 rw\n"       // a subvolume of the same file system
        "24 22 0:5 / /proc rw - proc proc rw\n"
        "25 22 0:22 / /run rw - tmpfs tmpfs rw\n"
        "26 22 0:23 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "27 22 259:1 / /boot/efi rw - vfat /dev/nvme0n1p1 rw\n"
        "28 22 7:3 / /snap/core/100 ro - squashfs /dev/loop3 ro\n"
        "29 22 8:17 / /run/media/pat/STICK rw - vfat /dev/sdb1 rw\n"
        "30 22 7:0 / /mnt/image ro - ext4 /dev/loop0 ro\n"
        "31 22 259:2 /@home/pat/shared /srv/bind rw - btrfs /dev/nvme0n1p2 rw\n"  // a bind mount
        "32 22 254:0 / /data rw - ext4 /dev/mapper/vg-data rw\n"
        "33 22 0:40 / /mnt/nas rw - nfs4 nas:/export rw\n"
        "34 22 0:41 / /mnt/gone rw - ext4 /dev/sdz1 rw\n"                   // figures unreadable
        "35 22 259:3 /etc/hostname /etc/hostname rw - ext4 /dev/x rw\n";  // a file, not a folder
    FakeSystem system(table, sys, dev);
    const FsFigures plain{1000, 400, 300, 4096, false};
    // Rows that must be dropped get good figures too, so that missing figures can't be what
    // removes them. Only /mnt/gone is left without any.
    for (const char* mp : {"/", "/home", "/run/media/pat/STICK", "/srv/bind", "/data", "/mnt/nas", "/proc", "/run",
                           "/run/user/1000", "/boot/efi", "/snap/core/100", "/etc/hostname"})
        system.figures.insert(QLatin1String(mp), plain);
    system.figures.insert(QStringLiteral("/mnt/image"), FsFigures{100, 10, 10, 1024, true});
    system.files.insert(QStringLiteral("/etc/hostname"));

    const QList<VolumeFacts> volumes = mountedVolumes(system);
    QStringList points;
    for (const auto& v : volumes)
        points << v.mountPoint;
    // The volumes come in the order of the table.
    EXPECT_EQ(points, (QStringList{"/", "/run/media/pat/STICK", "/mnt/image", "/data", "/mnt/nas"}));

    // An unknown mount point gives blank facts, which would satisfy the checks for unset values;
    // the list compared above already shows that each volume asked for is there.
    const auto find = [&](const char* mp) {
        for (const auto& v : volumes) {
            if (v.mountPoint == QLatin1String(mp))
                return v;
        }
        return VolumeFacts{};
    };
    const VolumeFacts root = find("/");
    // Figures are blocks times block size: 1000 blocks of 4096 bytes make 4096000 bytes.
    EXPECT_EQ(root.total, 1000 * 4096);
    EXPECT_EQ(root.available, 400 * 4096);           // every free block
    EXPECT_EQ(root.importantAvailable, 300 * 4096);  // what an ordinary account may use
    EXPECT_EQ(root.isRoot, true);
    EXPECT_EQ(root.isInternal, true);
    EXPECT_EQ(root.isEjectable, false);
    // No label link points at nvme0n1p2, so the name stays unset instead of being made up from the
    // path.
    EXPECT_FALSE(root.name.has_value());

    const VolumeFacts stick = find("/run/media/pat/STICK");
    // The label wins over the mount folder's name, STICK.
    EXPECT_EQ(stick.name, QStringLiteral("My Stick"));
    // Both disks say 0 in their removable file, so that file can't tell them apart; the usb2 step
    // in the device path can.
    EXPECT_EQ(stick.isInternal, false);
    EXPECT_EQ(stick.isEjectable, true);
    EXPECT_FALSE(stick.isDiskImage);

    const VolumeFacts image = find("/mnt/image");
    EXPECT_TRUE(image.isDiskImage);
    EXPECT_EQ(image.isEjectable, true);
    EXPECT_EQ(image.isReadOnly, true);

    const VolumeFacts lvm = find("/data");
    EXPECT_EQ(lvm.isInternal, true);  // through its slave, the NVMe partition
    EXPECT_EQ(lvm.isEjectable, false);

    const VolumeFacts nas = find("/mnt/nas");
    // Device 0:40 has no folder in the fixture, and the answer is "unknown" rather than "no".
    EXPECT_FALSE(nas.isInternal.has_value());
}

TEST(MountedVolumes, LaterMountOverTheSamePlaceHidesTheEarlier)
{
    // The two rows at /mnt/x have different device numbers, so dropping repeated devices would
    // keep both; the shared mount point has to decide.
    FakeSystem system("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "40 22 8:17 / /mnt/x rw - ext4 /dev/sdb1 rw\n"
                      "41 22 8:33 / /mnt/x rw - ext4 /dev/sdc1 rw\n",
                      test::makeTempDir(), test::makeTempDir());
    system.figures.insert(QStringLiteral("/"), FsFigures{10, 5, 5, 512, false});
    system.figures.insert(QStringLiteral("/mnt/x"), FsFigures{10, 5, 5, 512, false});
    const auto volumes = mountedVolumes(system);
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_EQ(volumes[1].mountPoint, QStringLiteral("/mnt/x"));
}

// Cloud mounts are cloud drives, not disks: left out before their folder is
// even checked (a hung remote would block the volume list).
TEST(MountedVolumes, CloudMountsAreLeftOut)
{
    auto fake = std::make_shared<test::FakeCloudClients>();
    // The type fuse.other says nothing about a cloud, so /mnt/cloudy can be recognised only
    // through this root. Discovery has to run after the fake is installed and before the volumes
    // are listed.
    fake->roots = {{CloudRoot::Client::Gnome, "Google Drive", "", "/mnt/cloudy", true, false}};
    test::InstalledCloudClients installed(fake);
    CloudClients::discoverNow(test::home());
    // Records each folder check, so the test can prove that a cloud mount was never asked about,
    // not merely that it is missing from the result.
    struct AskingSystem : FakeSystem {
        using FakeSystem::FakeSystem;
        bool isDirectory(const QString& path) const override
        {
            asked.append(path);
            return true;
        }
        // Mutable because the overridden check is const.
        mutable QStringList asked;
    } system("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
             "40 22 0:50 / /home/pat/gdrive rw - fuse.rclone gdrive: rw\n"
             "41 22 0:51 / /mnt/cloudy rw - fuse.other x rw\n"
             "42 22 0:52 / /home/pat/pCloudDrive rw - fuse.pCloud pCloud.fs rw\n"
             "43 22 0:53 / /mnt/sshfs rw - fuse.sshfs me@host: rw\n",
             test::makeTempDir(), test::makeTempDir());
    for (const char* mp : {"/", "/home/pat/gdrive", "/mnt/cloudy", "/home/pat/pCloudDrive", "/mnt/sshfs"})
        system.figures.insert(QLatin1String(mp), FsFigures{10, 5, 5, 512, false});
    QStringList points;
    for (const auto& v : mountedVolumes(system))
        points << v.mountPoint;
    // The sshfs mount stays: being a FUSE mount is not enough to be left out.
    EXPECT_EQ(points, (QStringList{"/", "/mnt/sshfs"}));
    EXPECT_EQ(system.asked, (QStringList{"/", "/mnt/sshfs"}));
}

TEST(MountedVolumes, ThisMachineListsItsRootWithFigures)
{
    const VolumeSource system;
    const auto volumes = mountedVolumes(system);
    const auto root = std::find_if(volumes.begin(), volumes.end(), [](const VolumeFacts& v) { return v.mountPoint == "/"; });
    ASSERT_NE(root, volumes.end());
    // A missing total counts as 0 and fails here.
    EXPECT_GT(root->total.value_or(0), 0);
    EXPECT_LE(root->importantAvailable.value_or(0), root->available.value_or(0));
}

TEST(Snapshots, CountsOnlyListedSnapshotFolders)
{
    const QString mount = test::makeTempDir(QStringLiteral("mnt"));
    EXPECT_EQ(listedSnapshotCount(mount), 0);
    // The gap between 2 and 17 tells a count of folders from the highest number.
    for (const char* n : {"1", "2", "17"})
        QDir().mkpath(mount + QStringLiteral("/.snapshots/") + QLatin1String(n) + QStringLiteral("/snapshot"));
    QDir().mkpath(mount + QStringLiteral("/.snapshots/3"));         // being made: no snapshot yet
    // Holds a snapshot folder, but its name isn't a number, so it isn't counted.
    QDir().mkpath(mount + QStringLiteral("/.snapshots/notes/snapshot"));
    EXPECT_EQ(listedSnapshotCount(mount), 3);
}
