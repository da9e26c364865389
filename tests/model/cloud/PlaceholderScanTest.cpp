// A cloud scan of a Nextcloud folder with virtual files, made by the real
// services' scanner: each placeholder counts at its size in the cloud from
// the folder's sync journal; files that are here, placeholders the journal
// doesn't know and folders without virtual files keep their own sizes.
#include "app/RealServices.h"
#include "model/cloud/PlaceholderSizes.h"
#include "model/scan/FileNode.h"
#include "platform/CloudClients.h"

#include "support/FakeCloudClients.h"
#include "support/NextcloudJournalFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace korvane;
using platform::CloudRoot;

namespace {

FileNode* childNamed(FileNode* folder, const QString& name)
{
    for (FileNode* c : folder->children())
        if (c->name() == name)
            return c;
    return nullptr;
}

struct PlaceholderFolder {
    // The real path: the scanner walks link-free paths.
    QString root = QFileInfo(test::makeTempDir("Nextcloud")).canonicalFilePath();
    qint64 journalBytes = 0;
    PlaceholderFolder()
    {
        QDir().mkpath(root + "/Trips");
        test::writeFile(root + "/photo.jpg.nextcloud", "p");
        test::writeFile(root + "/Trips/clip.mov.nextcloud", "p");
        test::writeFile(root + "/Trips/unknown.mov.nextcloud", "p");  // not in the journal
        test::writeFileOfSize(root + "/notes.txt", 1200);             // a file that is here
        EXPECT_TRUE(test::writeNextcloudJournal(root + "/.sync_5f2e.db",
                                                {{"photo.jpg.nextcloud", 3'400'000},
                                                 {"Trips/clip.mov.nextcloud", 912'000'000},
                                                 {"notes.txt", 1200}}));
        journalBytes = QFileInfo(root + "/.sync_5f2e.db").size();
    }
};

}  // namespace

TEST(PlaceholderScanTest, ACloudScanCountsPlaceholdersAtTheirRealSize)
{
    PlaceholderFolder folder;
    auto fake = std::make_shared<test::FakeCloudClients>();
    test::InstalledCloudClients installed(fake);
    const StateServices services = realServices();

    struct Case {
        const char* name;
        bool placeholders;
        bool logical;
        QString scanned;  // the folder the scan starts at
        int64_t photo, clip, unknown;
    } cases[] = {
        {"cloud scan of the folder", true, true, folder.root, 3'400'000, 912'000'000, 1},
        {"cloud scan of a subfolder", true, true, folder.root + "/Trips", -1, 912'000'000, 1},
        {"folder without virtual files", false, true, folder.root, 1, 1, 1},
        {"disk scan", true, false, folder.root, -2, -2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudRoot r;
        r.client = CloudRoot::Client::Nextcloud;
        r.service = "Nextcloud";
        r.path = folder.root;
        r.placeholders = c.placeholders;
        fake->roots = {r};
        platform::CloudClients::discoverNow(test::home());

        auto scanner = services.makeScanner(c.scanned, c.logical);
        FileNode* top = scanner->scan(c.scanned);
        ASSERT_TRUE(top);
        FileNode* trips = c.scanned == folder.root ? childNamed(top, "Trips") : top;
        ASSERT_TRUE(trips);
        const auto sizeOf = [](FileNode* n) { return n ? n->size : int64_t(-1); };
        if (c.photo == -2) {
            // On disk a placeholder takes its block, never the cloud's size.
            EXPECT_LT(sizeOf(childNamed(top, "photo.jpg.nextcloud")), 1'000'000);
            continue;
        }
        if (c.photo != -1)
            EXPECT_EQ(sizeOf(childNamed(top, "photo.jpg.nextcloud")), c.photo);
        EXPECT_EQ(sizeOf(childNamed(trips, "clip.mov.nextcloud")), c.clip);
        EXPECT_EQ(sizeOf(childNamed(trips, "unknown.mov.nextcloud")), c.unknown);
        EXPECT_EQ(trips->size, c.clip + c.unknown);
        if (c.scanned == folder.root) {
            EXPECT_EQ(sizeOf(childNamed(top, "notes.txt")), 1200);
            EXPECT_EQ(top->size, c.photo + c.clip + c.unknown + 1200 + folder.journalBytes);
        }
    }
}

TEST(PlaceholderScanTest, OnlyPathsInsideAFolderWithVirtualFilesGetAnOverride)
{
    CloudRoot nc;
    nc.client = CloudRoot::Client::Nextcloud;
    nc.path = test::makeTempDir("Nextcloud");
    nc.placeholders = true;
    int reads = 0;
    const PlaceholderSizes::JournalReader reader = [&](const QString& root) {
        ++reads;
        EXPECT_EQ(root, nc.path);
        platform::PathSizes sizes;
        sizes.insert("a/b.nextcloud", 42);
        return sizes;
    };
    EXPECT_FALSE(PlaceholderSizes::forScan(nc.path + "-other", {nc}, reader));
    EXPECT_FALSE(PlaceholderSizes::forScan(test::home(), {nc}, reader));
    const auto sizes = PlaceholderSizes::forScan(nc.path + "/a", {nc}, reader);
    ASSERT_TRUE(sizes);
    const std::string folder = QFile::encodeName(nc.path + "/a").toStdString();
    EXPECT_EQ(sizes(folder, "b.nextcloud", 2), std::nullopt);  // not one byte: a real file
    EXPECT_EQ(sizes(folder, "b.txt", 1), std::nullopt);
    EXPECT_EQ(reads, 0);  // nothing read until a placeholder turns up
    EXPECT_EQ(sizes(folder, "b.nextcloud", 1), 42);
    EXPECT_EQ(sizes(folder, "c.nextcloud", 1), std::nullopt);
    EXPECT_EQ(reads, 1);  // read once per scan
}
