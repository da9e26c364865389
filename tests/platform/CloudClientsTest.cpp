/*
 * Runs the search for cloud folders over a made-up home and checks which folders it reports, in
 * what order and with what fields. One helper builds the home: client config files, sync folders
 * and the text of a mount table. Each discovery test hands that text, or its own, to
 * LinuxCloudClients through a callback, so no real mount is needed. The config files and folders
 * are real ones on disk, so the environment variables must be set before discover() is called. A
 * last table checks how rclone types map to service names.
 */
#include "platform/CloudClients.h"

#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace korvane;
using platform::CloudRoot;

namespace {

// A mount table line of the kind the kernel writes.
QByteArray mountLine(int id, const QString& point, const QString& type, const QString& source)
{
    // The kernel writes a space in a mount point as \040, since spaces separate the fields: "My
    // Cloud" becomes "My\040Cloud". Only spaces are handled, which is enough for the paths used
    // here.
    QString escaped = point;
    escaped.replace(QLatin1Char(' '), QLatin1String("\\040"));
    // The three strings go in with one call, so a percent sign in a path is not taken for a
    // placeholder. Id 30 gives "30 1 0:30 / <point> rw,nosuid - fuse.rclone gdrive: rw".
    return QStringLiteral("%1 1 0:%1 / %2 rw,nosuid - %3 %4 rw\n").arg(id).arg(escaped, type, source).toUtf8();
}

struct CloudHome {
    QString home, config, runtime;
    QByteArray mounts;
};

CloudHome makeCloudHome()
{
    CloudHome h;
    h.home = test::home();
    h.config = qEnvironmentVariable("XDG_CONFIG_HOME");
    h.runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A value set outside the test would win over the config written next.
    qunsetenv("RCLONE_CONFIG");
    test::writeFile(h.config + "/rclone/rclone.conf",
                    "[gdrive]\ntype = drive\nscope = drive\n\n[cloudy]\ntype = webdav\nvendor = nextcloud\n"
                    "[odd]\ntype = sftp\n");
    // The mount points gdrive, My Cloud and odd are not made on disk, yet the first test expects
    // them, so they are reported from this table alone. The remote's name is the part before the
    // colon: "cloudy:Photos/2024" belongs to "cloudy".
    h.mounts = mountLine(20, "/", "ext4", "/dev/sda1") + mountLine(30, h.home + "/gdrive", "fuse.rclone", "gdrive:")
               + mountLine(31, h.home + "/My Cloud", "fuse.rclone", "cloudy:Photos/2024")
               + mountLine(32, h.home + "/odd", "fuse.rclone", "odd:")
               + mountLine(33, h.runtime + "/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse")
               + mountLine(34, h.home + "/pCloudDrive", "fuse.pCloud", "pCloud.fs");
    QDir().mkpath(h.runtime + "/gvfs/google-drive:host=gmail.com,user=ann");
    // A network share under the same gvfs mount, which must not be reported as a cloud folder.
    QDir().mkpath(h.runtime + "/gvfs/smb-share:server=nas,share=x");
    QDir().mkpath(h.home + "/Sync/NC1");
    QDir().mkpath(h.home + "/Sync/NC2");
    // Three entries, three rules: the slash at the end of NC1 is dropped from the reported path,
    // the FoldersWithPlaceholders key sets the placeholders flag for NC2, and "gone" is never
    // made, so it is left out.
    test::writeFile(h.config + "/Nextcloud/nextcloud.cfg",
                    "[General]\nx=1\n[Accounts]\n0\\Folders\\1\\localPath=" + (h.home + "/Sync/NC1/").toUtf8()
                        + "\n0\\FoldersWithPlaceholders\\2\\localPath=" + (h.home + "/Sync/NC2").toUtf8()
                        + "\n0\\Folders\\3\\localPath=" + (h.home + "/Sync/gone").toUtf8() + "\n");
    QDir().mkpath(h.home + "/Nextcloud");  // left out: the config names the folders
    QDir().mkpath(h.home + "/Dropbox");
    QDir().mkpath(h.home + "/Dropbox (Work)");
    // A near miss: only the plain name and the form with an account in brackets are expected.
    QDir().mkpath(h.home + "/Dropbox old");
    QDir().mkpath(h.home + "/Drives/One");
    // The commented line must be skipped; in the other the quotes go and ~ becomes the home
    // folder, giving Drives/One.
    test::writeFile(h.config + "/onedrive/config", "# sync_dir = \"~/Nope\"\nsync_dir = \"~/Drives/One\"\n");
    QDir().mkpath(h.home + "/MEGA");
    return h;
}

}  // namespace

// Every client found in one home, each folder with its fields, in the order
// rclone, GNOME, then the sync folders; folders that vanished are left out.
TEST(CloudClients, DiscoversEveryClientInOrder)
{
    const CloudHome h = makeCloudHome();
    // The callback refers to `h`, which must outlive `clients`; declaring it first ensures that.
    platform::LinuxCloudClients clients([&] { return h.mounts; });
    using C = CloudRoot::Client;
    // The fields are client, service, account, path, fuse and placeholders. "odd" is sftp, which
    // has no service name, so the remote's name takes that place and the account stays empty.
    const QList<CloudRoot> want = {
        {C::Rclone, "Google Drive", "gdrive", h.home + "/gdrive", true, false},
        {C::Rclone, "Nextcloud", "cloudy", h.home + "/My Cloud", true, false},
        {C::Rclone, "odd", "", h.home + "/odd", true, false},
        {C::Gnome, "Google Drive", "ann@gmail.com", h.runtime + "/gvfs/google-drive:host=gmail.com,user=ann", true,
         false},
        {C::Nextcloud, "Nextcloud", "", h.home + "/Sync/NC1", false, false},
        {C::Nextcloud, "Nextcloud", "", h.home + "/Sync/NC2", false, true},
        {C::Dropbox, "Dropbox", "", h.home + "/Dropbox", false, false},
        {C::Dropbox, "Dropbox", "Work", h.home + "/Dropbox (Work)", false, false},
        {C::OneDrive, "OneDrive", "", h.home + "/Drives/One", false, false},
        {C::PCloud, "pCloud", "", h.home + "/pCloudDrive", true, false},
        {C::Mega, "MEGA", "", h.home + "/MEGA", false, false},
    };
    const QList<CloudRoot> got = clients.discover(h.home);
    // Stops here on a mismatch, since the loop indexes `got` by the size of `want`.
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].client, want[i].client) << i;
        EXPECT_EQ(got[i].service, want[i].service) << i;
        EXPECT_EQ(got[i].account, want[i].account) << i;
        EXPECT_EQ(got[i].path, want[i].path) << i;
        EXPECT_EQ(got[i].fuse, want[i].fuse) << i;
        EXPECT_EQ(got[i].placeholders, want[i].placeholders) << i;
    }
}

// An encrypted rclone config names no types (the remote's own name is shown);
// $RCLONE_CONFIG wins over the XDG place; without configs the home folders count.
TEST(CloudClients, RcloneConfigAndFallbackFolders)
{
    const CloudHome h = makeCloudHome();
    // Without this config the Nextcloud folder in the home, ignored in the test above, counts.
    QFile::remove(h.config + "/Nextcloud/nextcloud.cfg");
    QFile::remove(h.config + "/onedrive/config");
    QDir().mkpath(h.home + "/OneDrive");
    const QString encrypted = test::makeTempDir() + "/enc.conf";
    test::writeFile(encrypted, "# Encrypted rclone configuration File\n\nRCLONE_ENCRYPT_V0:\nAbCdEf==\n");
    qputenv("RCLONE_CONFIG", encrypted.toUtf8());
    platform::LinuxCloudClients clients([&] { return h.mounts; });
    const QList<CloudRoot> got = clients.discover(h.home);
    // Unset before the first assertion, so a failure that returns early can't leave the variable
    // to later tests.
    qunsetenv("RCLONE_CONFIG");
    ASSERT_GE(got.size(), 3);
    // Had the config in the XDG place been read, this would be "Google Drive" with the account
    // "gdrive".
    EXPECT_EQ(got[0].service, "gdrive");
    EXPECT_EQ(got[0].account, "");
    EXPECT_EQ(got[1].service, "cloudy");
    QStringList paths;
    for (const CloudRoot& r : got)
        paths << r.path;
    EXPECT_TRUE(paths.contains(h.home + "/Nextcloud"));
    EXPECT_TRUE(paths.contains(h.home + "/OneDrive"));
}

// A sync folder that is itself a FUSE mount point is never looked at (a hung
// remote would block), and pCloud's folder counts only while mounted.
TEST(CloudClients, NothingOnAFuseMountIsExamined)
{
    const CloudHome h = makeCloudHome();
    // The MEGA folder exists on disk, so only its fuse.sshfs line can keep it out. There is no
    // pCloud line here, unlike in the shared table.
    QByteArray mounts = mountLine(20, "/", "ext4", "/dev/sda1") + mountLine(40, h.home + "/MEGA", "fuse.sshfs", "x:");
    platform::LinuxCloudClients clients([&] { return mounts; });
    QStringList paths;
    for (const CloudRoot& r : clients.discover(h.home))
        paths << r.path;
    EXPECT_FALSE(paths.contains(h.home + "/MEGA"));
    EXPECT_FALSE(paths.contains(h.home + "/pCloudDrive"));
    // The control: an ordinary folder is still found, so the two absences don't come from an empty
    // result.
    EXPECT_TRUE(paths.contains(h.home + "/Dropbox"));
}

TEST(CloudClients, RcloneServiceNames)
{
    // An empty name means that no service is known. For webdav the vendor decides: nextcloud has a
    // name, owncloud has none.
    const struct {
        const char *type, *vendor, *name;
    } cases[] = {{"drive", "", "Google Drive"}, {"onedrive", "", "OneDrive"},    {"dropbox", "", "Dropbox"},
                 {"box", "", "Box"},            {"pcloud", "", "pCloud"},        {"protondrive", "", "ProtonDrive"},
                 {"mega", "", "MEGA"},          {"webdav", "nextcloud", "Nextcloud"}, {"webdav", "owncloud", ""},
                 {"s3", "", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::rcloneServiceName(c.type, c.vendor), QString::fromUtf8(c.name)) << c.type;
}
