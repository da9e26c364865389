/*
 * Builds scan trees in memory and checks which large files and long-unused folders `BigOldFinder`
 * picks from them, in what order and with what details. Most tests add files to a `TreeBuilder`,
 * then call `findIn`, which finishes the tree and runs the search at a fixed time. What would come
 * from the machine, such as last openings, cloud folders and the person's own folders, comes
 * through probes that a test can replace one by one. The last table checks the kind of a single
 * node without a search.
 */
#include "model/insights/BigOldFinder.h"

#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace korvane;

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000);
// Gives seconds since the epoch as a double, the form in which the tree builder takes a file's
// change time.
double daysAgo(double days)
{
    return double(kNow.toSecsSinceEpoch()) - days * 86400;
}

// Each probe answers "nothing known", so a result depends on the tree alone until a test replaces
// the probe it is about.
BigOldFinder::Probes quietProbes()
{
    BigOldFinder::Probes p;
    p.lastOpened = [](const QString&) { return std::optional<QDateTime>(); };
    p.cloudName = [](const QString&) { return std::optional<QString>(); };
    p.uploadState = [](const QString&) { return std::optional<bool>(); };
    p.userFolders = [] { return QStringList(); };
    return p;
}

// Cuts the home path and its slash off, leaving short relative names. For home itself nothing is
// left, so it would show up as an empty string, which one test looks for.
QStringList names(const QList<BigItem>& items)
{
    QStringList out;
    for (const BigItem& i : items)
        out.append(i.node->path().mid(test::home().size() + 1));
    return out;
}

// Finishes the builder's tree, so all files must be added before this call.
QList<BigItem> findIn(test::TreeBuilder& b, const BigOldFinder::Probes& probes = quietProbes())
{
    return BigOldFinder::find(b.finish(), b.tree, probes, kNow);
}

TEST(BigOldFinder, FileAndFolderThresholdsAreInclusive)
{
    // A folder counts from 1,000,000,000 bytes and a file from 100,000,000. The folder "short"
    // misses its limit by one byte, so its file is listed instead, while "exact" stands for its
    // own. Folders come before files, and files go from large to small.
    test::TreeBuilder b(test::home());
    b.file(QStringLiteral("a/just.mov"), 100'000'000, daysAgo(1));
    b.file(QStringLiteral("a/under.mov"), 99'999'999, daysAgo(1));
    b.file(QStringLiteral("exact/x.bin"), 1'000'000'000, daysAgo(800));
    b.file(QStringLiteral("short/x.bin"), 999'999'999, daysAgo(800));
    const auto items = findIn(b);
    EXPECT_EQ(names(items), (QStringList{QStringLiteral("exact"), QStringLiteral("short/x.bin"),
                                         QStringLiteral("a/just.mov")}));
    EXPECT_EQ(items[0].kind, BigItem::Kind::Folder);
    EXPECT_FALSE(items[0].lastUsedIsOpened);
    EXPECT_EQ(items[0].lastUsed.toSecsSinceEpoch(), qint64(daysAgo(800)));
}

TEST(BigOldFinder, AFolderIsOldOnlyPastAYear)
{
    // The newest change inside decides a folder's age: x.bin at 364 days keeps "recent" from being
    // old despite y.txt at 900. Its large file is then listed by itself.
    test::TreeBuilder b(test::home());
    b.file(QStringLiteral("recent/x.bin"), 1'500'000'000, daysAgo(364));
    b.file(QStringLiteral("recent/y.txt"), 10, daysAgo(900));
    b.file(QStringLiteral("stale/x.bin"), 1'600'000'000, daysAgo(366));
    const auto items = findIn(b);
    EXPECT_EQ(names(items), (QStringList{QStringLiteral("stale"), QStringLiteral("recent/x.bin")}));
}

TEST(BigOldFinder, AnOldFolderStandsForWhatItHolds)
{
    test::TreeBuilder b(test::home());
    // Old outer folder: its old inner folder and its video are not listed.
    b.file(QStringLiteral("outer/inner/trip.mov"), 2'000'000'000, daysAgo(900));
    b.file(QStringLiteral("outer/inner/more.bin"), 500'000'000, daysAgo(900));
    // Recent outer folder: the old inner one is listed on its own.
    b.file(QStringLiteral("busy/fresh.txt"), 1'000, daysAgo(2));
    // "inner" and "attic" are both large and old enough to be listed. The only difference is the
    // folder above: "outer" is old and covers "inner", while a file changed two days ago keeps
    // "busy" out and lets "attic" through.
    b.file(QStringLiteral("busy/attic/x.bin"), 1'200'000'000, daysAgo(900));
    const auto items = findIn(b);
    EXPECT_EQ(names(items), (QStringList{QStringLiteral("outer"), QStringLiteral("busy/attic")}));
}

TEST(BigOldFinder, HomeAndDesktopFoldersAreNeverOldButWhatTheyHoldCanBe)
{
    // Everything is 900 days old and each folder is over the size limit, as is home with all of
    // them together, so only the exception for these folders can keep them out. "Videos" is named
    // by the probe, as a person's folders may have other names.
    test::TreeBuilder b(test::home());
    for (const char* name : {"Documents", "Desktop", "Downloads", "Pictures", "Movies", "Music", "Videos"})
        b.file(QString::fromLatin1(name) + QStringLiteral("/x.bin"), 1'100'000'000, daysAgo(900));
    b.file(QStringLiteral("Movies/2015/y.bin"), 1'050'000'000, daysAgo(900));
    auto probes = quietProbes();
    probes.userFolders = [] { return QStringList{test::home() + QStringLiteral("/Videos")}; };
    const auto items = findIn(b, probes);
    QStringList folders;
    for (const BigItem& i : items) {
        // The x.bin files are large enough to be listed as files, so the check looks at folders
        // only.
        if (i.kind == BigItem::Kind::Folder)
            folders.append(i.node->name());
    }
    EXPECT_EQ(folders, QStringList{QStringLiteral("2015")});
    // The scanned home itself is never an old folder either.
    EXPECT_FALSE(names(items).contains(QString()));
}

TEST(BigOldFinder, KeepsTheFourHundredLargestFiles)
{
    // The sizes differ by one byte, so the cut-off is exact: 499 down to 100 over the base are
    // kept, which makes 400. Files changed a day ago keep "big" from being listed as an old folder
    // in their place.
    test::TreeBuilder b(test::home());
    for (int i = 0; i < 500; ++i)
        b.file(QStringLiteral("big/f%1.bin").arg(i), 100'000'000 + i, daysAgo(1));
    const auto items = findIn(b);
    ASSERT_EQ(items.size(), 400);
    EXPECT_EQ(items.first().node->size, 100'000'499);
    EXPECT_EQ(items.last().node->size, 100'000'100);
}

TEST(BigOldFinder, LastUsedIsTheLaterOfOpenedAndChanged)
{
    test::TreeBuilder b(test::home());
    b.file(QStringLiteral("opened.mov"), 200'000'000, daysAgo(3 * 365));
    b.file(QStringLiteral("never.mov"), 300'000'000, daysAgo(100));
    b.file(QStringLiteral("stale-open.mov"), 400'000'000, daysAgo(10));
    auto probes = quietProbes();
    probes.lastOpened = [](const QString& path) -> std::optional<QDateTime> {
        if (path.endsWith(QLatin1String("/opened.mov")))
            return kNow.addDays(-3);
        if (path.endsWith(QLatin1String("/stale-open.mov")))
            return kNow.addDays(-50);  // earlier than the change: the change wins
        return std::nullopt;
    };
    const auto items = findIn(b, probes);
    ASSERT_EQ(items.size(), 3);
    // The items come by size, so this is stale-open.mov. Its change 10 days ago is later than its
    // opening 50 days ago and gives the date, but the text still says "Opened" because an opening
    // is known.
    EXPECT_EQ(items[0].ageText(kNow), QStringLiteral("Opened 10 days ago"));
    EXPECT_EQ(items[1].ageText(kNow), QStringLiteral("Changed 3 months ago"));
    EXPECT_EQ(items[2].ageText(kNow), QStringLiteral("Opened 3 days ago"));
}

TEST(BigOldFinder, CloudNameAndUploadStateAreAskedOnlyForCloudItems)
{
    test::TreeBuilder b(test::home());
    b.file(QStringLiteral("Nextcloud/video.mp4"), 200'000'000, daysAgo(1));
    b.file(QStringLiteral("local.mp4"), 300'000'000, daysAgo(1));
    auto probes = quietProbes();
    // Asking for the upload state is counted because it should happen once, for the file in the
    // cloud folder, and not for the local one.
    int uploadAsks = 0;
    probes.cloudName = [](const QString& path) -> std::optional<QString> {
        if (path.contains(QLatin1String("/Nextcloud/")))
            return QStringLiteral("Nextcloud");
        return std::nullopt;
    };
    probes.uploadState = [&](const QString&) -> std::optional<bool> {
        ++uploadAsks;
        return false;
    };
    const auto items = findIn(b, probes);
    ASSERT_EQ(items.size(), 2);
    EXPECT_FALSE(items[0].cloud);
    // An empty state is expected here, as nobody asked; the cloud item below must hold an actual
    // `false`, meaning not uploaded yet.
    EXPECT_FALSE(items[0].uploaded);
    EXPECT_EQ(items[1].cloud, QStringLiteral("Nextcloud"));
    EXPECT_EQ(items[1].uploaded, false);
    EXPECT_EQ(uploadAsks, 1);
}

TEST(BigOldFinder, AsksTheFileSystemOnlyAfterReleasingTheTreeLock)
{
    test::TreeBuilder b(test::home());
    b.file(QStringLiteral("a.mov"), 200'000'000, daysAgo(1));
    b.finish();
    auto probes = quietProbes();
    // Starts as false, so the test also fails if the probe is never called. Trying the lock
    // returns at once, so a lock still held shows as a failed check and not as a hang.
    bool lockFree = false;
    probes.lastOpened = [&](const QString&) {
        // A writer (the main thread) must be able to take the lock meanwhile.
        std::unique_lock writer(b.tree->mutex(), std::try_to_lock);
        lockFree = writer.owns_lock();
        return std::optional<QDateTime>();
    };
    ASSERT_EQ(BigOldFinder::find(b.root, b.tree, probes, kNow).size(), 1);
    EXPECT_TRUE(lockFree);
}

TEST(BigOldFinder, ARootOutsideThePersonsDataGivesNothing)
{
    test::TreeBuilder b(QStringLiteral("/usr"));
    // At 900,000,000 bytes this file would be listed under home, so the empty result comes from
    // the root alone.
    b.file(QStringLiteral("lib/huge.so"), 900'000'000, daysAgo(900));
    EXPECT_TRUE(findIn(b).isEmpty());
}

struct KindCase {
    const char* name;
    bool folder;
    bool package;
    BigItem::Kind kind;
};

class BigOldKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(BigOldKinds, FromTheExtension)
{
    auto tree = ScanTree::create();
    // The kind comes from the node's name and its folder and package marks, so a lone node with a
    // size of 1 is enough.
    FileNode* n = tree->makeNode(QString::fromUtf8(GetParam().name), 1, GetParam().folder, 0);
    n->setIsPackage(GetParam().package);
    EXPECT_EQ(BigOldFinder::kind(n), GetParam().kind) << GetParam().name;
}

// Upper and lower case count alike, and the last extension decides, so .tar.zst is an archive. A
// known extension wins over being a folder: old.mp4 is a video even as a folder. A package with an
// unknown extension is Other, while a plain folder is Folder.
INSTANTIATE_TEST_SUITE_P(
    Table, BigOldKinds,
    ::testing::Values(KindCase{"clip.MOV", false, false, BigItem::Kind::Video},
                      KindCase{"Photos Library.photoslibrary", true, true, BigItem::Kind::Photo},
                      KindCase{"Thing.bundle", true, true, BigItem::Kind::Other},
                      KindCase{"song.flac", false, false, BigItem::Kind::Music},
                      KindCase{"backup.tar.zst", false, false, BigItem::Kind::Archive},
                      KindCase{"setup.dmg", false, false, BigItem::Kind::Disk},
                      KindCase{"ubuntu.iso", false, false, BigItem::Kind::Disk},
                      KindCase{"tool_1.0_amd64.deb", false, false, BigItem::Kind::Installer},
                      KindCase{"app.AppImage", false, false, BigItem::Kind::Installer},
                      KindCase{"pkg.rpm", false, false, BigItem::Kind::Installer},
                      KindCase{"app.flatpak", false, false, BigItem::Kind::Installer},
                      KindCase{"core.snap", false, false, BigItem::Kind::Installer},
                      KindCase{"disk.img", false, false, BigItem::Kind::Disk},
                      KindCase{"vm.qcow2", false, false, BigItem::Kind::Disk},
                      KindCase{"report.pdf", false, false, BigItem::Kind::Document},
                      KindCase{"data.bin", false, false, BigItem::Kind::Other},
                      KindCase{".bashrc", false, false, BigItem::Kind::Other},
                      KindCase{"Projects", true, false, BigItem::Kind::Folder},
                      KindCase{"old.mp4", true, false, BigItem::Kind::Video}));

}  // namespace
