/*
 * Covers the disk list and the figures behind it: which mounts are listed, their names, order and
 * eject rules, how used space is worked out, and how an APFS listing is parsed. Most tests hand
 * made-up facts to Volumes::fromFacts or DiskUsage::compute; a few read the real machine through
 * Volumes::list and DiskUsage::measure. Several inject a source, an os-release text or a probe
 * that is shared by the whole process, and these must be reset before the next test relies on the
 * real one.
 */
#include "model/scan/APFS.h"
#include "model/scan/DiskUsage.h"
#include "model/scan/FullDiskAccess.h"
#include "model/scan/RunningApp.h"
#include "model/scan/Volumes.h"
#include "platform/OsRelease.h"
#include "platform/VolumeSource.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace korvane;
using platform::VolumeFacts;

namespace {

// Gives the least a mount needs to be listed: a total of 1000 and 400 available. Tests then change
// the one fact they are about, and whatever is not set here keeps the default from VolumeFacts.
VolumeFacts facts(const QString& mountPoint, std::optional<QString> name = std::nullopt)
{
    VolumeFacts f;
    f.mountPoint = mountPoint;
    f.name = std::move(name);
    f.total = 1000;
    f.available = 400;
    return f;
}

// The result points into the list passed in, so that list must outlive it and stay unchanged. It
// is null when no volume has the path.
const VolumeInfo* byPath(const QList<VolumeInfo>& list, const QString& path)
{
    for (const VolumeInfo& v : list) {
        if (v.path() == path)
            return &v;
    }
    return nullptr;
}

}  // namespace

TEST(VolumesList, RootFirstThenPlainNameOrder)
{
    const QList<VolumeInfo> list = Volumes::fromFacts({
        facts(QStringLiteral("/mnt/a"), QStringLiteral("archive")),
        facts(QStringLiteral("/mnt/b"), QStringLiteral("Backup")),
        facts(QStringLiteral("/"), QStringLiteral("zz system")),
        facts(QStringLiteral("/mnt/c"), QStringLiteral("Backup")),
    });
    QStringList order;
    for (const auto& v : list)
        order << v.path();
    // Root comes first even though "zz system" would sort last. The rest compare by plain
    // character codes, where capital B comes before small a, so "Backup" precedes "archive". The
    // two equal names come out as /mnt/b, then /mnt/c.
    EXPECT_EQ(order, (QStringList{"/", "/mnt/b", "/mnt/c", "/mnt/a"}));
    EXPECT_TRUE(list[0].isRoot);
}

TEST(VolumesList, LeavesOutWhatCannotBeShownAndFillsGaps)
{
    VolumeFacts hidden = facts(QStringLiteral("/mnt/hidden"));
    hidden.isBrowsable = false;
    VolumeFacts empty = facts(QStringLiteral("/mnt/empty"));
    empty.total = 0;
    VolumeFacts unknown = facts(QStringLiteral("/mnt/unknown"));
    unknown.total.reset();
    VolumeFacts bare = facts(QStringLiteral("/media/pat/USB STICK"));
    bare.available.reset();
    VolumeFacts important = facts(QStringLiteral("/mnt/imp"));
    important.importantAvailable = 300;
    const auto list = Volumes::fromFacts({hidden, empty, unknown, bare, important});
    // Three of the five drop out: one not browsable, one with a total of zero and one with no
    // total at all. A missing available figure does not drop a volume; it is shown as 0, and
    // importantAvailable follows it.
    ASSERT_EQ(list.size(), 2);
    const VolumeInfo* b = byPath(list, QStringLiteral("/media/pat/USB STICK"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, QStringLiteral("USB STICK"));
    EXPECT_EQ(b->available, 0);
    EXPECT_EQ(b->importantAvailable, 0);
    const VolumeInfo* i = byPath(list, QStringLiteral("/mnt/imp"));
    EXPECT_EQ(i->available, 400);
    EXPECT_EQ(i->importantAvailable, 300);
}

// The name on the disk card, in the window title and the free-space line.
TEST(VolumesList, NamesPeopleKnowTheirDisksBy)
{
    // The order of choice: /home is "Home" whatever its label. Elsewhere a label that is not empty
    // wins. Without one, root takes the system's name, a drive in the desktop's mount folders
    // takes its last path part, and other places take their last two parts, so "/mnt/a/mnt" and
    // "/mnt/b/mnt" stay apart.
    struct Case {
        const char* mountPoint;
        std::optional<QString> label;
        const char* osRelease;
        const char* want;
    };
    const char* debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n";
    const Case cases[] = {
        {"/", QStringLiteral("Macintosh"), debian, "Macintosh"},             // a label wins
        {"/", std::nullopt, debian, "Debian GNU/Linux"},                     // no label: the system's NAME
        {"/", QString(), debian, "Debian GNU/Linux"},                        // an empty label is none
        {"/", std::nullopt, "PRETTY_NAME='Arch Linux'\n", "Arch Linux"},    // no NAME: PRETTY_NAME
        {"/", std::nullopt, "", "Linux"},                                    // no os-release at all
        {"/", std::nullopt, "# comment\nbroken line\nNAME=\"Foo \\\"Bar\\\"\"\n", "Foo \"Bar\""},  // escapes
        {"/home", std::nullopt, debian, "Home"},                             // a separate /home
        {"/home", QStringLiteral("home-part"), debian, "Home"},
        {"/media/pat/USB STICK", std::nullopt, debian, "USB STICK"},         // desktop automount
        {"/media/pat/0A1B-2C3D", QStringLiteral("PHOTOS"), debian, "PHOTOS"},
        {"/run/media/pat/Backup", std::nullopt, debian, "Backup"},           // udisks on other desktops
        {"/mnt/data/", std::nullopt, debian, "mnt/data"},                    // by hand, trailing slash
        {"/mnt/a/mnt", std::nullopt, debian, "a/mnt"},                       // two places with one last name
        {"/mnt/b/mnt", std::nullopt, debian, "b/mnt"},                       //   differ by the part before it
        {"/mnt/b/mnt", QStringLiteral("Backup"), debian, "Backup"},          // a label still wins
        {"/data", std::nullopt, debian, "data"},                             // only one part
        {"", std::nullopt, debian, ""},                                      // no place: no crash, no name
        {"/media/USB", std::nullopt, debian, "USB"},                         // the desktop's mount folders
        {"/run/media/pat/0A1B-2C3D", std::nullopt, debian, "0A1B-2C3D"},
        {"/mnt/iso", QStringLiteral("Debian 12.5.0 amd64 1"), debian, "Debian 12.5.0 amd64 1"},  // a loop image
    };
    for (const Case& c : cases) {
        platform::setOsReleaseForTesting(QByteArray(c.osRelease));
        const auto list = Volumes::fromFacts({facts(QLatin1String(c.mountPoint), c.label)});
        // Reset before the ASSERT below, which leaves the test at once when it fails and would
        // otherwise let the injected text reach later tests.
        platform::setOsReleaseForTesting(std::nullopt);
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].name, QString::fromUtf8(c.want)) << c.mountPoint;
    }
    // This machine's own file (on Debian /etc/os-release is a link to it).
    if (QFileInfo(QStringLiteral("/usr/lib/os-release")).isFile())
        EXPECT_NE(platform::osRelease().shortName(), QStringLiteral("Linux"));
}

TEST(VolumesList, RootAndEjectRules)
{
    // An empty optional means the system did not say. A root never ejects; any other volume does
    // if it is ejectable, removable or not known to be internal. So /mnt/usb ejects although it is
    // internal, because it is removable, and /mnt/unk ejects because nothing is known about it.
    // The image mark needs both the flag and the right to eject, which is why /mnt/int loses it.
    struct Case {
        const char* mountPoint;
        std::optional<bool> isRoot, internal, ejectable, removable;
        bool diskImage;
        bool wantRoot, wantEject, wantImage;
    };
    const Case cases[] = {
        {"/", std::nullopt, true, false, false, false, true, false, false},       // root by its path
        {"/", std::nullopt, false, true, true, true, true, false, false},         // the root never ejects
        {"/mnt/int", std::nullopt, true, false, false, true, false, false, false},  // internal fixed disk
        {"/mnt/ext", std::nullopt, false, false, false, false, false, true, false}, // not internal → ejectable
        {"/mnt/unk", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, true, false},
        {"/mnt/usb", std::nullopt, true, false, true, false, false, true, false},   // removable
        {"/mnt/img", std::nullopt, false, true, false, true, false, true, true},
        {"/mnt/fix", std::nullopt, true, false, false, true, false, false, false},  // image flag without eject: no
        {"/other", true, true, false, false, false, true, false, false},            // the system says root
        {"/", false, false, false, false, false, false, true, false},               // the system says not root
    };
    for (const Case& c : cases) {
        VolumeFacts f = facts(QLatin1String(c.mountPoint));
        f.isRoot = c.isRoot;
        // Left as an optional so that unknown differs from false here; in the finished VolumeInfo
        // an unknown value reads as false.
        f.isInternal = c.internal;
        f.isEjectable = c.ejectable;
        f.isRemovable = c.removable;
        f.isDiskImage = c.diskImage;
        const auto list = Volumes::fromFacts({f});
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].isRoot, c.wantRoot) << c.mountPoint;
        EXPECT_EQ(list[0].canEject, c.wantEject) << c.mountPoint;
        EXPECT_EQ(list[0].isDiskImage, c.wantImage) << c.mountPoint;
        EXPECT_EQ(list[0].isInternal, c.internal.value_or(false)) << c.mountPoint;
    }
}

TEST(VolumesList, InjectedSourceFeedsListAndTheRealOneHasRoot)
{
    // Replaces both the mount table and the space figures, so the list is built from one made-up
    // root disk. With 100 blocks of 4096 bytes the total is 409600, and the available space comes
    // from the 30, not the 40, giving 122880.
    struct OneDisk : platform::VolumeSource {
        OneDisk() : VolumeSource(QString(), test::makeTempDir(), test::makeTempDir()) {}
        QByteArray mountInfo() const override { return "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"; }
        std::optional<platform::FsFigures> statFs(const QString&) const override
        {
            return platform::FsFigures{100, 40, 30, 4096, false};
        }
    } source;
    Volumes::setSourceForTesting(&source);
    platform::setOsReleaseForTesting(QByteArray("NAME=\"Debian GNU/Linux\"\n"));
    const auto list = Volumes::list();
    platform::setOsReleaseForTesting(std::nullopt);
    // The source was handed over by address and lives on this test's stack, so it must be
    // withdrawn before the test ends. It also has to happen before the second list() call, which
    // is meant to read the real mounts.
    Volumes::setSourceForTesting(nullptr);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, QStringLiteral("Debian GNU/Linux"));
    EXPECT_EQ(list[0].total, 409600);
    EXPECT_EQ(list[0].importantAvailable, 30 * 4096);

    const auto real = Volumes::list();
    ASSERT_FALSE(real.isEmpty());
    EXPECT_TRUE(real[0].isRoot);
}

TEST(RunningAppPath, IsThisExecutablesRealFile)
{
    const QString path = RunningApp::realPath();
    EXPECT_TRUE(QFileInfo(path).isExecutable());
    // Resolving the path again must change nothing, so no symbolic link may be left in it.
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(), path);
}

TEST(FullDiskAccessProbe, GrantedUnlessInjected)
{
    EXPECT_TRUE(FullDiskAccess::probe());
    FullDiskAccess::setProbeForTesting([] { return false; });
    EXPECT_FALSE(FullDiskAccess::probe());
    // An empty function brings back the built-in answer. Left out, later tests in the same process
    // would still see access denied.
    FullDiskAccess::setProbeForTesting({});
    EXPECT_TRUE(FullDiskAccess::probe());
}

namespace {

// Builds one APFS volume as the parser would return it, which lets the parsing test compare whole
// volumes. A volume with no device given has an empty one.
APFSVolumeInfo vol(const char* name, std::initializer_list<const char*> roles, int64_t used, const char* device = "")
{
    APFSVolumeInfo v;
    v.name = QLatin1String(name);
    for (const char* r : roles)
        v.roles << QLatin1String(r);
    v.used = used;
    v.device = QLatin1String(device);
    return v;
}

// The compute tests work from the figures given here and leave the path at its default. The
// measure tests pass a path, since they look at the mount itself.
VolumeInfo volumeOf(int64_t total, int64_t available, bool isRoot, const QString& path = QStringLiteral("/nowhere"))
{
    VolumeInfo v;
    v.url = QUrl::fromLocalFile(path);
    v.total = total;
    v.available = available;
    v.isRoot = isRoot;
    return v;
}

}  // namespace

TEST(DiskUsageCompute, StartupContainerNeighboursAndThreshold)
{
    const QList<APFSVolumeInfo> container = {
        vol("System", {"System"}, 10'000'000'000),  vol("Data", {"Data"}, 200'000'000'000),
        vol("VM", {"VM"}, 2'147'483'648),           vol("Preboot", {"Preboot"}, 6'000'000'000),
        vol("Recovery", {"Recovery"}, 1'000'000'000), vol("Update", {"Update"}, 40'000'000),
        vol("Exactly", {}, 50'000'000),             vol("JustOver", {}, 50'000'001),
    };
    const DiskUsage u = DiskUsage::compute(volumeOf(500'000'000'000, 250'000'000'000, true), &container,
                                           &container[0], 2);
    // For the startup volume the expected use is System plus Data, 10 + 200 billion bytes,
    // although the volume passed as its own is System alone.
    EXPECT_EQ(u.expected, 210'000'000'000);
    QStringList names;
    for (const auto& n : u.neighbours)
        names << n.name;
    // Neighbours are the other volumes above 50'000'000 bytes, in container order and not by size.
    // Exactly 50'000'000 is left out, one byte more is listed, and Update falls below the limit.
    EXPECT_EQ(names, (QStringList{"VM", "Preboot", "Recovery", "JustOver"}));
    // The total used is the volume's own total minus available, 500 - 250 billion, so it also
    // takes in space that no listed volume accounts for.
    EXPECT_EQ(u.totalUsed, 250'000'000'000);
    EXPECT_EQ(u.snapshots, 2);
}

TEST(DiskUsageCompute, OtherVolumesUseTheirOwnFigures)
{
    const QList<APFSVolumeInfo> container = {vol("Ext", {}, 7'000'000'000), vol("Other", {"Data"}, 90'000'000'000)};
    // Away from the startup volume, the APFS figure of 7 billion is used in place of total minus
    // available, which would be 90. The other volume in the container and the 5 snapshots are
    // ignored.
    const DiskUsage external = DiskUsage::compute(volumeOf(100, 10, false), &container, &container[0], 5);
    EXPECT_EQ(external.expected, 7'000'000'000);
    EXPECT_EQ(external.totalUsed, 7'000'000'000);
    EXPECT_TRUE(external.neighbours.isEmpty());
    EXPECT_EQ(external.snapshots, 0);

    const DiskUsage plain = DiskUsage::compute(volumeOf(16'000'000'000, 4'000'000'000, false), nullptr, nullptr, 3);
    EXPECT_EQ(plain.expected, 12'000'000'000);
    EXPECT_EQ(plain.totalUsed, 12'000'000'000);
    EXPECT_EQ(plain.snapshots, 0);
    // More available than total would give 10 - 20 = -10; the result stops at 0.
    const DiskUsage odd = DiskUsage::compute(volumeOf(10, 20, false), nullptr, nullptr, 0);
    EXPECT_EQ(odd.expected, 0);
    EXPECT_EQ(odd.totalUsed, 0);
}

TEST(DiskUsageMeasure, ListedSnapshotsCountOnlyForTheStartupVolume)
{
    const QString mount = test::makeTempDir(QStringLiteral("mnt"));
    // Each numbered folder with a "snapshot" folder inside counts as one snapshot. Both measure
    // calls below see the same two, and differ only in whether the volume is marked as root.
    QDir().mkpath(mount + QStringLiteral("/.snapshots/1/snapshot"));
    QDir().mkpath(mount + QStringLiteral("/.snapshots/2/snapshot"));
    const DiskUsage root = DiskUsage::measure(volumeOf(16'000'000'000, 4'000'000'000, true, mount));
    EXPECT_EQ(root.snapshots, 2);
    EXPECT_TRUE(root.neighbours.isEmpty());
    EXPECT_EQ(DiskUsage::measure(volumeOf(16'000'000'000, 4'000'000'000, false, mount)).snapshots, 0);
}

// On a real mount the used figure is blocks minus all free blocks: blocks
// kept for the administrator are not hidden usage.
TEST(DiskUsageMeasure, RealMountUsesItsOwnUsedFigure)
{
    const QString mount = test::makeTempDir(QStringLiteral("real"));
    const auto figures = platform::VolumeSource().statFs(mount);
    ASSERT_TRUE(figures.has_value());
    // The listed figures, 1 and 1, would give 0 used, so the result has to come from reading the
    // mount again.
    const DiskUsage u = DiskUsage::measure(volumeOf(1, 1, false, mount));
    // With 100 blocks, 40 free and 30 of them open to ordinary users, used is 60 blocks.
    // Subtracting the 30 instead would count the 10 reserved blocks as used.
    const int64_t used = int64_t((figures->blocks - figures->bfree) * figures->frsize);
    // The file system may change a little between the two reads.
    EXPECT_NEAR(double(u.totalUsed), double(used), 64.0 * 1024 * 1024);
    EXPECT_EQ(u.expected, u.totalUsed);

    // A mount that cannot be read keeps the figures it was listed with.
    const DiskUsage gone = DiskUsage::measure(volumeOf(16'000'000'000, 4'000'000'000, false, QStringLiteral("/no/such/mount")));
    EXPECT_EQ(gone.totalUsed, 12'000'000'000);
}

TEST(APFSListing, ParsesTheDiskUtilityLayoutAndFindsTheContainer)
{
    // The second container holds a volume with no name, text where the roles list belongs and a
    // size that is not a number. The third has text in place of its volumes. Both are accepted
    // with defaults, so one odd entry does not lose the rest of the listing.
    const QByteArray plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
 <key>Containers</key><array>
  <dict><key>ContainerReference</key><string>disk1</string>
   <key>Volumes</key><array>
    <dict><key>Name</key><string>Stick</string><key>Roles</key><array/><key>CapacityInUse</key><integer>42</integer>
     <key>DeviceIdentifier</key><string>disk1s1</string></dict>
   </array></dict>
  <dict><key>Volumes</key><array>
    <dict><key>Name</key><string>Macintosh HD</string><key>Roles</key><array><string>System</string></array>
     <key>CapacityInUse</key><integer>10000000000</integer><key>DeviceIdentifier</key><string>disk3s1</string></dict>
    <dict><key>Roles</key><string>not a list</string><key>CapacityInUse</key><string>x</string></dict>
   </array></dict>
  <dict><key>Volumes</key><string>odd</string></dict>
 </array>
</dict></plist>)";
    const auto containers = APFS::parseList(plist);
    ASSERT_TRUE(containers.has_value());
    ASSERT_EQ(containers->size(), 3);
    EXPECT_EQ((*containers)[0][0], vol("Stick", {}, 42, "disk1s1"));
    // What cannot be read falls back to the name "?", no roles, 0 bytes used and an empty device.
    EXPECT_EQ((*containers)[1][1], vol("?", {}, 0, ""));
    EXPECT_TRUE((*containers)[2].isEmpty());

    // A mounted snapshot carries a second slice suffix. It is cut off before matching, so
    // "disk3s1s1" finds the volume on disk3s1, while "disk3s5" below has just one suffix and stays
    // as it is.
    const auto found = APFS::findContainer(QStringLiteral("disk3s1s1"), *containers);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->mine->name, QStringLiteral("Macintosh HD"));
    EXPECT_EQ(found->volumes.size(), 2);
    EXPECT_EQ(APFS::volumeDevice(QStringLiteral("disk3s5")), QStringLiteral("disk3s5"));
    EXPECT_FALSE(APFS::findContainer(QStringLiteral("disk9s1"), *containers).has_value());

    // Here the outer layout itself is broken: no input, a root that is not a dictionary,
    // Containers that is not a list, a container that is not a dictionary, and text that stops
    // midway. These give no value, unlike an empty Containers list, which is a valid answer of
    // zero containers.
    for (const QByteArray bad : {QByteArray(""), QByteArray("<plist><array/></plist>"),
                                 QByteArray("<plist><dict><key>Containers</key><string>x</string></dict></plist>"),
                                 QByteArray("<plist><dict><key>Containers</key><array><string>x</string></array></dict></plist>"),
                                 QByteArray("<plist><dict><key>Containers</key><array><dict>")})
        EXPECT_FALSE(APFS::parseList(bad).has_value()) << bad.toStdString();
    EXPECT_EQ(APFS::parseList("<plist><dict><key>Containers</key><array/></dict></plist>")->size(), 0);
    EXPECT_FALSE(APFS::container(QStringLiteral("/")).has_value());
}

TEST(APFSListing, CountsBackupSnapshotLines)
{
    // Three lines carry the Time Machine prefix. The heading, the blank line and the system update
    // snapshot do not count, and the last line counts although no newline ends it.
    EXPECT_EQ(APFS::countSnapshots("Snapshots for disk /:\n"
                                   "com.apple.TimeMachine.2025-06-01-120000.local\n\n"
                                   "com.apple.TimeMachine.2025-06-01-130000.local\n"
                                   "com.apple.os.update-ABC\n"
                                   "com.apple.TimeMachine.2025-06-01-140000.local"),
              3);
    EXPECT_EQ(APFS::countSnapshots(""), 0);
}
