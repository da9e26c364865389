/*
 * Feeds a fixed list of cloud roots through a fake client layer and checks what is built from it.
 * The same five roots pass through CloudDrive::all() and CloudFolder::all(), which must agree
 * index by index. The drive listing also leaves behind the roots that PersonalFiles::cloudName
 * matches paths against, so it has to run first. The AI text and the account parsing are checked
 * on drives built by hand, without any discovery.
 */
#include "model/cloud/CloudDrive.h"
#include "model/insights/CloudFolder.h"
#include "model/scan/PersonalFiles.h"

#include "support/FakeCloudClients.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace korvane;
using platform::CloudRoot;

namespace {
// Two roots share the service "Google Drive", so only the account tells them apart, and two have
// an empty account. The last two flags cover three combinations: first set, second set, neither.
std::shared_ptr<test::FakeCloudClients> fiveClouds()
{
    auto fake = std::make_shared<test::FakeCloudClients>();
    using C = CloudRoot::Client;
    fake->roots = {{C::Rclone, "Google Drive", "gdrive", "/m/gdrive", true, false},
                   {C::Gnome, "Google Drive", "ann@gmail.com", "/run/g/gvfs/google-drive:host=gmail.com,user=ann", true,
                    false},
                   {C::Nextcloud, "Nextcloud", "", "/h/NC", false, true},
                   {C::Dropbox, "Dropbox", "Work", "/h/Dropbox (Work)", false, false},
                   {C::Mega, "MEGA", "", "/h/MEGA", false, false}};
    return fake;
}
}  // namespace

// The drives and the move destinations are the discovery, in its order, with
// the account in the name; only folders whose client keeps files online can
// free a moved file's local copy.
TEST(CloudDrive, AllListsTheDiscoveryInOrder)
{
    test::InstalledCloudClients installed(fiveClouds());
    const QList<CloudDrive> drives = CloudDrive::all();
    // An empty account in the fixture must come back as nullopt and add no brackets to the name:
    // "Nextcloud" stays as it is, while "Dropbox" with "Work" becomes "Dropbox (Work)". The path
    // doubles as the drive's id.
    const struct {
        const char *service, *name, *path;
        std::optional<QString> account;
        bool bin;
    } want[] = {{"Google Drive", "Google Drive (gdrive)", "/m/gdrive", "gdrive", true},
                {"Google Drive", "Google Drive (ann@gmail.com)", "/run/g/gvfs/google-drive:host=gmail.com,user=ann",
                 "ann@gmail.com", true},
                {"Nextcloud", "Nextcloud", "/h/NC", std::nullopt, false},
                {"Dropbox", "Dropbox (Work)", "/h/Dropbox (Work)", "Work", false},
                {"MEGA", "MEGA", "/h/MEGA", std::nullopt, false}};
    // Stops the test here on a wrong count, since the loop below indexes all five entries.
    ASSERT_EQ(drives.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(drives[i].id, want[i].path);
        EXPECT_EQ(drives[i].service, want[i].service);
        EXPECT_EQ(drives[i].name, want[i].name);
        EXPECT_EQ(drives[i].root, QUrl::fromLocalFile(want[i].path));
        EXPECT_EQ(drives[i].account(), want[i].account) << i;
        EXPECT_EQ(drives[i].bin().has_value(), want[i].bin) << i;
    }
    EXPECT_EQ(drives[0].bin()->name, "Google Drive's bin");

    const QList<Destination> folders = CloudFolder::all();
    ASSERT_EQ(folders.size(), 5);
    // True where either of the root's two flags is set: the first two roots have the first flag,
    // Nextcloud the second, Dropbox and MEGA neither.
    const bool canFree[] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(folders[i].kind, Destination::Kind::Cloud);
        EXPECT_EQ(folders[i].id, drives[i].id);
        EXPECT_EQ(folders[i].name, drives[i].name);
        EXPECT_EQ(folders[i].canFreeLocalCopy, canFree[i]) << i;
        EXPECT_FALSE(folders[i].free.has_value());
    }
}

TEST(CloudDrive, AiContextNamesTheServiceNotTheComputer)
{
    const CloudDrive d{"/h/Dropbox", "Dropbox", "Dropbox", QUrl::fromLocalFile("/h/Dropbox")};
    const QString text = d.aiContext();
    EXPECT_TRUE(text.startsWith("IMPORTANT: this scan is NOT the computer's disk. It is the user's Dropbox cloud drive"));
    EXPECT_TRUE(text.endsWith("When you talk about the space, say \"Dropbox\" or \"your cloud storage\", never "
                              "\"your computer\" or \"your disk\"."));
    EXPECT_FALSE(text.contains("Mac"));
    EXPECT_EQ(d.account(), std::nullopt);
    // An opening bracket with no text or closing bracket after it is not an account.
    const CloudDrive odd{"/x", "Box", "Box (", QUrl()};
    EXPECT_EQ(odd.account(), std::nullopt);
}

// cloudName names paths under the roots of the last discovery (the deepest
// root wins) and nothing else.
TEST(CloudDrive, CloudNameUnderDiscoveredRoots)
{
    test::InstalledCloudClients installed(fiveClouds());
    EXPECT_EQ(PersonalFiles::cloudName("/h/NC/a.txt"), std::nullopt);  // nothing discovered yet
    // Called for its side effect: the same "/h/NC/a.txt" that had no name above gets one below.
    CloudDrive::all();
    // A root matches itself and whole path components below it, so "/h/NCx/a" stays unnamed
    // although it begins with the text "/h/NC".
    const struct {
        const char* path;
        std::optional<QString> name;
    } cases[] = {{"/h/NC/a.txt", "Nextcloud"},
                 {"/h/NC", "Nextcloud"},
                 {"/h/NCx/a", std::nullopt},
                 {"/h/Dropbox (Work)/deep/b", "Dropbox"},
                 {"/m/gdrive/x", "Google Drive"},
                 {"/run/g/gvfs/google-drive:host=gmail.com,user=ann/0AbC", "Google Drive"},
                 {"/h/MEGA/f", "MEGA"},
                 {"/h/Documents/f", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(PersonalFiles::cloudName(c.path), c.name) << c.path;
}
