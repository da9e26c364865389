/*
 * Checks which folders are proposed for compression, using file trees built in memory and a fake
 * probe in place of the disk. Each tree is filled through a TreeBuilder, closed with finish(), and
 * then passed with a fixed "now" to FolderCompressor::candidates, whose result is compared as
 * paths relative to the home folder. Because time and disk answers are both supplied by the test,
 * the results depend on neither the clock nor the real file system. Further tests cover scans that
 * start at "/", the lookup of a folder by path, and the share of bytes still uncompressed.
 */
#include "model/duplicates/FolderCompressor.h"
#include "model/scan/PersonalFiles.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Seconds since the epoch, handed to candidates() as the current time. kOld and kRecent lie 61 and
// 59 days before it, one on each side of the age at which a folder stops counting as recent.
constexpr double kNow = 1'800'000'000;
constexpr double kOld = kNow - 61 * 86'400;
constexpr double kRecent = kNow - 59 * 86'400;
constexpr int64_t MB = 1'000'000;

// Stands in for the disk: btrfs or not, and which files are compressed.
struct FakeProbe : FolderCompressor::Probe {
    bool btrfs = true;
    // The slashes on both sides make only a whole path component match: "/x/Packed/f0.txt" is
    // compressed, while "/x/Packed" itself and "/x/Packed2/f0.txt" are not.
    QString packed = "/Packed/";
    bool canCompress(const QByteArray&) override { return btrfs; }
    std::optional<bool> isCompressed(const QByteArray& path) override
    {
        return QString::fromUtf8(path).contains(packed);
    }
    bool isSyncMount(const QByteArray&) override { return false; }
};

// Keeps the order of the list, so the comparisons also check ranking. The + 1 removes the slash
// after base: "/home/u/Work" with base "/home/u" gives "Work". The base must therefore have no
// trailing slash, and the folders must lie below it.
QStringList proposed(const QList<CompressFolder>& list, const QString& base)
{
    QStringList out;
    for (const CompressFolder& f : list)
        out.append(f.node->path().mid(base.size() + 1));
    return out;
}

// Adds `count` files of `size` bytes with one modification time.
void files(TreeBuilder& b, const QString& dir, int count, int64_t size, double mtime, const QString& ext = "txt")
{
    for (int i = 0; i < count; ++i)
        b.file(QStringLiteral("%1/f%2.%3").arg(dir).arg(i).arg(ext), size, mtime);
}

}  // namespace

TEST(FolderCompressor, Candidates)
{
    const QString h = home();
    struct Case {
        const char* what;
        std::function<void(TreeBuilder&)> build;
        QStringList expected;
        // True unless a case says otherwise; the last case alone turns it off.
        bool btrfs = true;
    } cases[] = {
        {"a standard home folder is searched, never proposed",
         [](TreeBuilder& b) {
             // Both folders hold only old files, so age alone would let Documents through as well.
             files(b, "Documents/Old", 3, 100 * MB, kOld);
             files(b, "Documents", 1, 100 * MB, kOld);
         },
         {"Documents/Old"}},
        {"59 days is recent; an older subfolder can still be proposed",
         [](TreeBuilder& b) {
             files(b, "Work/Archive", 3, 100 * MB, kOld);
             // This file sits directly in Work, so it makes Work recent but leaves Work/Archive, a
             // level below, untouched.
             b.file("Work/new.txt", 10 * MB, kRecent);
         },
         {"Work/Archive"}},
        {"a .DS_Store written yesterday does not make a folder recent",
         [](TreeBuilder& b) {
             files(b, "Work", 3, 100 * MB, kOld);
             b.file("Work/.DS_Store", 10'000, kNow - 86'400);
         },
         {"Work"}},
        {"photos and archives leave nothing to compress",
         [](TreeBuilder& b) {
             files(b, "Photos", 3, 100 * MB, kOld, "jpg");
             files(b, "Photos", 1, 100 * MB, kOld, "zip");
         },
         {}},
        {"already compressed: not proposed, and its subfolders are not searched",
         [](TreeBuilder& b) {
             files(b, "Packed", 3, 100 * MB, kOld);
             // These paths contain "/Packed/" too, so the probe calls them compressed as well.
             files(b, "Packed/Inner", 3, 100 * MB, kOld);
         },
         {}},
        {"cloud names are prefixes of the lower-cased name",
         [](TreeBuilder& b) {
             files(b, "Dropbox Archive", 3, 100 * MB, kOld);
             // "boxes" begins with "box", which is enough to rule the folder out although it is an
             // ordinary word.
             files(b, "Boxes", 3, 100 * MB, kOld);
             files(b, "Google Drive Old", 3, 100 * MB, kOld);
         },
         {}},
        {"libraries are skipped; other packages are proposed whole, never searched",
         [](TreeBuilder& b) {
             files(b, "Pics.PhotosLibrary", 3, 100 * MB, kOld);
             files(b, "Tool.app/Contents", 3, 100 * MB, kOld);
             // One fresh file rules out Tool.app as a whole, and its Contents folder is not
             // offered in its place. Game.app has only old files and is offered itself, not as
             // Game.app/Data.
             files(b, "Tool.app/Contents", 1, 100 * MB, kNow);
             files(b, "Game.app/Data", 3, 100 * MB, kOld);
         },
         {"Game.app"}},
        {"small files count for nothing",
         [](TreeBuilder& b) { files(b, "Tiny", 30'000, 8'191, kOld); },
         {}},
        {"Library and hidden folders are never proposed",
         [](TreeBuilder& b) {
             files(b, "Library/Old", 3, 100 * MB, kOld);
             files(b, ".cache/Old", 3, 100 * MB, kOld);
         },
         {}},
        {"equal savings keep their discovery order",
         [](TreeBuilder& b) {
             // At the 40 % saving seen in WholeDiskScans these give 400,000,000.8 and
             // 400,000,000.4 bytes, equal once cut to whole bytes. B must stay ahead of A, so a
             // tie may not be settled by name. C saves 120,000,000 and comes last.
             b.file("B/a.txt", 1'000'000'002, kOld);
             b.file("A/a.txt", 1'000'000'001, kOld);
             files(b, "C", 3, 100 * MB, kOld);
         },
         {"B", "A", "C"}},
        {"off btrfs nothing is proposed", [](TreeBuilder& b) { files(b, "Work", 3, 100 * MB, kOld); }, {}, false},
    };
    for (const Case& c : cases) {
        TreeBuilder b(h);
        c.build(b);
        b.finish();
        auto probe = std::make_shared<FakeProbe>();
        probe->btrfs = c.btrfs;
        const QList<CompressFolder> found = FolderCompressor::candidates(b.tree, b.root, kNow, probe);
        EXPECT_EQ(proposed(found, h), c.expected) << c.what;
        // Also guards the .DS_Store case: if that file counted, lastChanged would be one day
        // before kNow instead of 61.
        for (const CompressFolder& f : found)
            EXPECT_LE(f.lastChanged, kOld) << c.what;
    }
}

// A whole-disk scan searches only the home folder; without it in the tree
// nothing is proposed.
TEST(FolderCompressor, WholeDiskScans)
{
    const QString h = home();
    auto probe = std::make_shared<FakeProbe>();
    TreeBuilder disk("/");
    files(disk, "srv/Old", 3, 100 * MB, kOld);
    disk.finish();
    EXPECT_TRUE(FolderCompressor::candidates(disk.tree, disk.root, kNow, probe).isEmpty());

    TreeBuilder withHome("/");
    files(withHome, "srv/Old", 3, 100 * MB, kOld);
    // The builder's root is "/", so the home path goes in without its leading slash.
    files(withHome, h.mid(1) + "/Work", 3, 100 * MB, kOld);
    withHome.finish();
    const QList<CompressFolder> found = FolderCompressor::candidates(withHome.tree, withHome.root, kNow, probe);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().node->path(), h + "/Work");
    EXPECT_EQ(found.first().compressible, 300 * MB);
    // 300 MB of text is expected to shrink by 40 %, which is 120 MB.
    EXPECT_EQ(found.first().expectedSaving(), 120 * MB);
}

TEST(FolderCompressor, FindAndShare)
{
    TreeBuilder b("/data");
    files(b, "A/B", 2, 10 * MB, kOld);
    files(b, "A/B/Packed", 2, 30 * MB, kOld);
    b.file("A/B/small.txt", 100, kOld);
    b.finish();
    EXPECT_EQ(FolderCompressor::find("/data/A/B", b.root), b.find("A/B"));
    EXPECT_EQ(FolderCompressor::find("/data", b.root), b.root);
    EXPECT_EQ(FolderCompressor::find("/data/A/C", b.root), nullptr);
    // "/database" starts with the characters "/data" but is not below it, so find must compare
    // whole components.
    EXPECT_EQ(FolderCompressor::find("/database", b.root), nullptr);
    FakeProbe probe;
    // The two 10 MB files are uncompressed and the two 30 MB files under Packed are compressed: 20
    // of 80 MB, or 0.25. The 100-byte file must be left out of both sums, since even that little
    // would move the result beyond what EXPECT_DOUBLE_EQ accepts.
    EXPECT_DOUBLE_EQ(FolderCompressor::uncompressedShare(b.find("A/B"), "/data/A/B", probe), 20.0 / 80.0);
}
