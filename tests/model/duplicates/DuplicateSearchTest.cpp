#include "DupTestSupport.h"
#include "model/duplicates/DuplicateSearch.h"
#include "model/scan/DiskScanner.h"
#include "platform/FileDigest.h"
#include "support/BtrfsImage.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A reader that counts what it is asked and can stand in for the disk.
struct CountingReader : DuplicateReader {
    std::atomic<int> quick{0}, full{0}, sideBySide{0};
    // Called before any whole-file reading (a print or a comparison).
    std::function<void(DuplicateSearch*)> onFull;
    std::optional<QByteArray> quickPrint(const QByteArray& path) override
    {
        ++quick;
        return DuplicateReader::quickPrint(path);
    }
    std::optional<QByteArray> fullHash(const QByteArray& path, DuplicateSearch* progress) override
    {
        ++full;
        if (onFull)
            onFull(progress);
        return DuplicateReader::fullHash(path, progress);
    }
    std::vector<bool> sameAsFirst(const QList<QByteArray>& paths, DuplicateSearch* progress) override
    {
        ++sideBySide;
        if (onFull)
            onFull(progress);
        return DuplicateReader::sameAsFirst(paths, progress);
    }
};

// Writes a file below the test home and adds it to the tree with a scan size.
FileNode* addFile(TreeBuilder& b, const QString& rel, const QByteArray& bytes, int64_t scanSize, double mtime = 0)
{
    writeFile(home() + QLatin1Char('/') + rel, bytes);
    return b.file(rel, scanSize, mtime);
}

QStringList memberNames(const DuplicateGroup& g)
{
    QStringList names;
    for (FileNode* f : g.files)
        names.append(f->name());
    return names;
}

}  // namespace

// The size threshold is the scan size, a decimal million; equal ends with a
// different middle never make a group; the group keeps walk order.
TEST(DuplicateSearch, ThresholdEndsAndMiddles)
{
    TreeBuilder b(home());
    const QByteArray small = dupBlob(999'999, 1);
    addFile(b, "Documents/small-a.bin", small, 999'999);
    addFile(b, "Music/small-b.bin", small, 999'999);
    const QByteArray exact = dupBlob(1'000'000, 2);
    addFile(b, "Documents/exact-a.bin", exact, 1'000'000);
    addFile(b, "Music/exact-b.bin", exact, 1'000'000);
    QByteArray middleA = dupBlob(1'300'000, 3);
    QByteArray middleB = middleA;
    middleB[650'000] = char(middleB[650'000] ^ 0x55);
    addFile(b, "Documents/middle-a.bin", middleA, 1'300'000);
    addFile(b, "Music/middle-b.bin", middleB, 1'300'000);
    // 999,999 bytes that a disk scan counts as more than a million do qualify.
    addFile(b, "Documents/alloc-a.bin", small, 1'003'520);
    addFile(b, "Music/alloc-b.bin", small, 1'003'520);
    b.finish();

    auto reader = std::make_shared<CountingReader>();
    DuplicateSearch search(reader);
    const QList<DuplicateGroup> groups = search.run(b.tree, b.root, false);
    ASSERT_EQ(groups.size(), 2);
    QList<QStringList> got;
    for (const DuplicateGroup& g : groups) {
        EXPECT_TRUE(g.verified);
        EXPECT_GT(g.reclaimable, 0);
        EXPECT_TRUE(g.oneDrive);
        got.append(memberNames(g));
    }
    EXPECT_TRUE(got.contains(QStringList({"exact-a.bin", "exact-b.bin"})));
    EXPECT_TRUE(got.contains(QStringList({"alloc-a.bin", "alloc-b.bin"})));
    EXPECT_EQ(reader->quick.load(), 6);  // the two 999,999 scan sizes never opened
    // Copies are proven by one reading side by side, and the middles parted
    // by it: nothing needs a whole-file print.
    EXPECT_EQ(reader->full.load(), 0);
    // Progress: 65,536 units per quick print plus every byte compared (the
    // middles only up to the end of the piece where they differ).
    const auto [hashed, total] = search.progress();
    const int64_t middleRead = (650'000 / platform::kDigestChunk + 1) * platform::kDigestChunk;
    EXPECT_EQ(hashed, 6 * 65'536 + 2 * (1'000'000 + 999'999) + 2 * middleRead);
    EXPECT_EQ(total, 6 * 65'536 + 2 * (1'000'000 + 1'300'000 + 1'003'520));
}

// The whole-file print is only a hint: files whose prints collide are
// compared byte for byte, a set splits into its truly equal parts (each in
// walk order), and a member that can't be read drops out alone.
TEST(DuplicateSearch, CollidingPrintsAreProvenByBytes)
{
    TreeBuilder b(home());
    const QByteArray x = dupBlob(1'200'000, 11);
    QByteArray y = x;
    y[600'000] = char(y[600'000] ^ 0x01);  // same size, same ends, other middle
    addFile(b, "Documents/x1.bin", x, 1'200'000);
    addFile(b, "Documents/y1.bin", y, 1'200'000);
    addFile(b, "Music/x2.bin", x, 1'200'000);
    addFile(b, "Music/y2.bin", y, 1'200'000);
    addFile(b, "Pictures/y3.bin", y, 1'200'000);
    addFile(b, "Pictures/lone.bin", dupBlob(1'200'000, 12), 1'200'000);
    b.finish();

    // Every file gets the same print, as a collision would give.
    struct CollidingReader : CountingReader {
        std::atomic<int> compared{0};
        QByteArray refuse;
        std::optional<QByteArray> fullHash(const QByteArray& path, DuplicateSearch* progress) override
        {
            CountingReader::fullHash(path, progress);
            return QByteArray("same");
        }
        std::vector<bool> sameAsFirst(const QList<QByteArray>& paths, DuplicateSearch* progress) override
        {
            compared += int(paths.size()) - 1;
            QList<QByteArray> readable = paths;
            for (QByteArray& p : readable) {
                if (!refuse.isEmpty() && p.endsWith(refuse))
                    p += ".refused";
            }
            return DuplicateReader::sameAsFirst(readable, progress);
        }
    };
    auto reader = std::make_shared<CollidingReader>();
    QList<QStringList> got;
    for (const DuplicateGroup& g : DuplicateSearch(reader).run(b.tree, b.root, false)) {
        EXPECT_TRUE(g.verified);
        got.append(memberNames(g));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, QList<QStringList>({{"x1.bin", "x2.bin"}, {"y1.bin", "y2.bin", "y3.bin"}}));
    // Only the three that differ from the first are printed whole (lone's
    // ends already set it apart).
    EXPECT_EQ(reader->full.load(), 3);
    // One round against the first leader, a second within the other kind.
    EXPECT_GE(reader->compared.load(), 4 + 1);
    EXPECT_LE(reader->compared.load(), 4 + 2);

    // A set larger than one batch is still proven whole, in walk order.
    TreeBuilder many(home());
    QStringList names;
    for (int i = 0; i < DuplicateSearch::kCompareBatch + 5; ++i) {
        names.append(QStringLiteral("c%1.bin").arg(i, 3, 10, QLatin1Char('0')));
        addFile(many, "Documents/many/" + names.last(), x, 1'200'000);
    }
    many.finish();
    const QList<DuplicateGroup> big = DuplicateSearch(std::make_shared<CollidingReader>()).run(many.tree, many.root, false);
    ASSERT_EQ(big.size(), 1);
    QStringList bigNames = memberNames(big.first());
    bigNames.sort();
    EXPECT_EQ(bigNames, names);

    // A copy that can't be read drops out; the rest still group.
    auto refusing = std::make_shared<CollidingReader>();
    refusing->refuse = "/y2.bin";
    got.clear();
    for (const DuplicateGroup& g : DuplicateSearch(refusing).run(b.tree, b.root, false))
        got.append(memberNames(g));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, QList<QStringList>({{"x1.bin", "x2.bin"}, {"y1.bin", "y3.bin"}}));
}

// Two open files compare equal only when every byte and the length agree.
TEST(DuplicateSearch, SameBytesComparesEveryByte)
{
    const QString dir = makeTempDir();
    const QByteArray base = dupBlob(2'500'000, 13);
    QByteArray lastByte = base;
    lastByte[base.size() - 1] = char(lastByte[base.size() - 1] ^ 0x80);
    QByteArray secondPiece = base;
    secondPiece[1'048'576 + 3] = char(secondPiece[1'048'576 + 3] ^ 0x02);
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<bool> expected;
    } cases[] = {
        {"same", base, true},
        {"last byte", lastByte, false},
        {"second piece", secondPiece, false},
        {"shorter", base.left(base.size() - 1), false},
    };
    writeFile(dir + "/base", base);
    for (const auto& c : cases) {
        writeFile(dir + "/" + c.name, c.bytes);
        EXPECT_EQ(DuplicateSearch::sameBytes(QFile::encodeName(dir + "/base"), QFile::encodeName(dir + "/" + c.name),
                                             nullptr),
                  c.expected)
            << c.name;
    }
    ASSERT_EQ(::symlink(QFile::encodeName(dir + "/base").constData(), QFile::encodeName(dir + "/link").constData()), 0);
    EXPECT_FALSE(DuplicateSearch::sameBytes(QFile::encodeName(dir + "/base"), QFile::encodeName(dir + "/link"), nullptr));
    EXPECT_FALSE(DuplicateSearch::sameBytes(QFile::encodeName(dir + "/missing"), QFile::encodeName(dir + "/base"), nullptr));
    // Side by side: one leader, every kind of member at once.
    QList<QByteArray> paths{QFile::encodeName(dir + "/base")};
    for (const auto& c : cases)
        paths.append(QFile::encodeName(dir + "/" + c.name));
    paths.append(QFile::encodeName(dir + "/link"));
    paths.append(QFile::encodeName(dir + "/same"));
    EXPECT_EQ(DuplicateSearch::sameAsFirst(paths, nullptr),
              std::vector<bool>({true, true, false, false, false, false, true}));
    paths[0] = QFile::encodeName(dir + "/missing");
    EXPECT_EQ(DuplicateSearch::sameAsFirst(paths, nullptr), std::vector<bool>(7, false));
    // The grouping print tells equal bytes from different ones.
    EXPECT_EQ(DuplicateSearch::groupingPrint(QFile::encodeName(dir + "/same"), nullptr),
              DuplicateSearch::groupingPrint(QFile::encodeName(dir + "/base"), nullptr));
    EXPECT_NE(DuplicateSearch::groupingPrint(QFile::encodeName(dir + "/last byte"), nullptr),
              DuplicateSearch::groupingPrint(QFile::encodeName(dir + "/base"), nullptr));
    EXPECT_EQ(DuplicateSearch::groupingPrint(QFile::encodeName(dir + "/base"), nullptr)->size(), 32);
}

TEST(DuplicateSearch, KeeperChoice)
{
    const QString h = home();
    struct Member {
        QString rel;
        double mtime;
    };
    struct Case {
        const char* what;
        QList<Member> members;
        int keeper;
    } cases[] = {
        {"copy in Downloads loses to the older plain file",
         {{"Downloads/report copy.bin", 10}, {"Documents/deep/report.bin", 200}, {"Music/report.bin", 100}},
         2},
        {"equal times: the shorter path", {{"Documents/long/report.bin", 5}, {"Music/report.bin", 5}}, 1},
        {"a cloud folder beats the home folder",
         {{"Documents/x.bin", 1}, {"Library/CloudStorage/Dropbox/x.bin", 9}},
         1},
        {"Desktop loses", {{"Desktop/a.bin", 1}, {"Pictures/a.bin", 50}}, 1},
        {"numbered names lose", {{"Documents/a (1).bin", 1}, {"Documents/a.bin", 2}}, 1},
        {"kopie loses", {{"Documents/a kopie.bin", 1}, {"Documents/b.bin", 2}}, 1},
        {"full tie keeps the first", {{"Music/a.bin", 3}, {"Music/b.bin", 3}}, 0},
    };
    for (const Case& c : cases) {
        TreeBuilder b(h);
        QList<DuplicateCandidate> entries;
        for (const Member& m : c.members)
            entries.append(DuplicateCandidate::of(b.file(m.rel, 2'000'000, m.mtime), h + QLatin1Char('/') + m.rel));
        const DuplicateGroup g = DuplicateSearch::makeGroup(entries, false, true, b.tree);
        EXPECT_EQ(g.keeperIndex, c.keeper) << c.what;
        EXPECT_EQ(g.extras().size(), c.members.size() - 1) << c.what;
        EXPECT_FALSE(g.extras().contains(g.keeper())) << c.what;
        // The files do not exist: sizes fall back to the scan's, and no
        // member is on a known drive, so nothing can be merged.
        EXPECT_EQ(g.reclaimable, 2'000'000 * (c.members.size() - 1)) << c.what;
        EXPECT_FALSE(g.canMerge) << c.what;
        EXPECT_EQ(g.size, 2'000'000);
        EXPECT_EQ(g.mtimes.value(entries.first().node), c.members.first().mtime);
    }
}

// A real scan gives a second hard link a size of 0, and files that already
// share all their blocks free nothing: neither forms a group.
TEST(DuplicateSearch, HardLinksAndClonesDropOut)
{
    const QString h = home();
    const QByteArray bytes = dupBlob(1'500'000, 4);
    writeFile(h + "/Documents/a.bin", bytes);
    QDir().mkpath(h + "/Music");
    ASSERT_EQ(::link(QFile::encodeName(h + "/Documents/a.bin").constData(),
                     QFile::encodeName(h + "/Music/a-link.bin").constData()),
              0);
    auto scanner = DiskScanner::forPath(h, false);
    FileNode* root = scanner->scan(h);
    auto reader = std::make_shared<CountingReader>();
    EXPECT_TRUE(DuplicateSearch(reader).run(scanner->tree(), root, false).isEmpty());
    EXPECT_EQ(reader->quick.load(), 0);
    // A real second copy next to them does make a group, of two files.
    writeFile(h + "/Pictures/a.bin", bytes);
    auto again = DiskScanner::forPath(h, false);
    root = again->scan(h);
    const QList<DuplicateGroup> groups = DuplicateSearch().run(again->tree(), root, false);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().files.size(), 2);
}

TEST(DuplicateSearch, ClonesDropOutOnBtrfs)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QString top = fs.mountPoint() + "/home";
    QDir().mkpath(top);
    HomeAt at(top);
    const QByteArray bytes = dupBlob(2'000'000, 5);
    writeFile(top + "/Documents/a.bin", bytes);
    QDir().mkpath(top + "/Music");
    ASSERT_TRUE(reflinkCopy(top + "/Documents/a.bin", top + "/Music/clone.bin"));
    ::sync();

    auto scanner = DiskScanner::forPath(top, false);
    FileNode* root = scanner->scan(top);
    EXPECT_TRUE(DuplicateSearch().run(scanner->tree(), root, false).isEmpty());

    writeFile(top + "/Pictures/copy.bin", bytes);
    ::sync();
    auto again = DiskScanner::forPath(top, false);
    root = again->scan(top);
    const QList<DuplicateGroup> groups = DuplicateSearch().run(again->tree(), root, false);
    ASSERT_EQ(groups.size(), 1);
    const DuplicateGroup& g = groups.first();
    // The scan counts the shared blocks once, on whichever of the two cloned
    // names it met first (the walk is parallel), so only one of them is a member.
    EXPECT_EQ(memberNames(g).size(), 2);
    EXPECT_TRUE(memberNames(g).contains("copy.bin"));
    EXPECT_NE(memberNames(g).contains("clone.bin"), memberNames(g).contains("a.bin"));
    EXPECT_TRUE(g.canMerge);
    // Only the real copy's blocks would come back, whichever file is kept.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(top + "/Pictures/copy.bin").constData(), &st), 0);
    EXPECT_LE(g.reclaimable, int64_t(st.st_blocks) * 512);
    EXPECT_GE(g.reclaimable, 2'000'000 - 4096);
}

// Copies that `cp` made on btrfs share their storage: the scan counts their
// blocks once, so the second name looks like almost nothing and no group is
// listed, but the search still tells that identical copies exist, how many,
// and what they would take apart. Hard links (one file, two names), small
// clones and a clone edited since are not such copies; a search over a scan
// that counts every name whole tells them the same way.
TEST(DuplicateSearch, CopiesSharingTheirStorageAreCounted)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QString top = fs.mountPoint() + "/home";
    QDir().mkpath(top);
    HomeAt at(top);
    writeFile(top + "/Documents/a.bin", dupBlob(2'000'000, 7));
    QDir().mkpath(top + "/Music");
    ASSERT_TRUE(reflinkCopy(top + "/Documents/a.bin", top + "/Music/a-copy.bin"));
    writeFile(top + "/Documents/edited.bin", dupBlob(3'000'000, 8));
    QDir().mkpath(top + "/Backup");
    ASSERT_TRUE(reflinkCopy(top + "/Documents/edited.bin", top + "/Backup/edited.bin"));
    {
        QFile f(top + "/Backup/edited.bin");  // the copy changed since: no longer identical
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(1'500'000);
        f.write(QByteArray(4096, 'x'));
    }
    writeFile(top + "/Documents/small.bin", dupBlob(500'000, 9));
    ASSERT_TRUE(reflinkCopy(top + "/Documents/small.bin", top + "/Music/small.bin"));
    writeFile(top + "/Documents/linked.bin", dupBlob(2'500'000, 10));
    ASSERT_EQ(::link(QFile::encodeName(top + "/Documents/linked.bin").constData(),
                     QFile::encodeName(top + "/Music/linked.bin").constData()),
              0);
    ::sync();

    for (const bool logical : {false, true}) {
        auto scanner = DiskScanner::forPath(top, logical);
        FileNode* root = scanner->scan(top);
        DuplicateSearch search;
        EXPECT_TRUE(search.run(scanner->tree(), root, false).isEmpty()) << logical;
        const SharedCopies shared = search.sharedCopies();
        EXPECT_EQ(shared.sets, 1) << logical;
        EXPECT_EQ(shared.apartBytes, 4'000'000) << logical;
        EXPECT_EQ(shared.togetherBytes, 2'000'000) << logical;
    }

    // A real copy beside them: listed as a group, and the shared pair is not
    // counted on top of it.
    writeFile(top + "/Pictures/Holiday 2024/a.bin", dupBlob(2'000'000, 7));
    ::sync();
    auto again = DiskScanner::forPath(top, false);
    FileNode* root = again->scan(top);
    DuplicateSearch search;
    EXPECT_EQ(search.run(again->tree(), root, false).size(), 1);
    EXPECT_EQ(search.sharedCopies().sets, 0);
}

// Cloud drives: nothing is opened, look-alikes share size and extension, and
// at most 500 groups come back, the largest first.
TEST(DuplicateSearch, CloudLookAlikes)
{
    const QString h = home();
    TreeBuilder b(h);
    auto sparse = [&](const QString& rel, qint64 size) {
        QDir().mkpath(QFileInfo(h + QLatin1Char('/') + rel).absolutePath());
        QFile f(h + QLatin1Char('/') + rel);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        return b.file(rel, size);
    };
    for (int i = 0; i < 502; ++i) {
        sparse(QStringLiteral("Drive/a%1.dat").arg(i), 1'000'000 + i);
        sparse(QStringLiteral("Drive/sub/b%1.dat").arg(i), 1'000'000 + i);
    }
    sparse("Drive/photo.JPG", 5'000'000);
    sparse("Drive/photo2.jpg", 5'000'000);
    sparse("Drive/photo.png", 5'000'000);
    b.finish();
    auto reader = std::make_shared<CountingReader>();
    DuplicateSearch search(reader);
    search.cancel();  // a cloud run does not look at the flag
    const QList<DuplicateGroup> groups = search.run(b.tree, b.root, true);
    ASSERT_EQ(groups.size(), 500);
    EXPECT_EQ(reader->quick.load() + reader->full.load(), 0);
    EXPECT_EQ(memberNames(groups.first()), QStringList({"photo.JPG", "photo2.jpg"}));
    EXPECT_EQ(groups.first().reclaimable, 5'000'000);
    for (int i = 1; i < groups.size(); ++i)
        EXPECT_GE(groups[i - 1].reclaimable, groups[i].reclaimable);
    for (const DuplicateGroup& g : groups) {
        EXPECT_FALSE(g.verified);
        EXPECT_FALSE(g.canMerge);
    }
}

TEST(DuplicateSearch, CancelWhileReadingWholeGivesNothing)
{
    TreeBuilder b(home());
    const QByteArray bytes = dupBlob(3'000'000, 6);
    for (int i = 0; i < 4; ++i)
        addFile(b, QStringLiteral("Documents/c%1.bin").arg(i), bytes, 3'000'000);
    b.finish();
    auto reader = std::make_shared<CountingReader>();
    reader->onFull = [](DuplicateSearch* s) { s->cancel(); };
    DuplicateSearch search(reader);
    EXPECT_TRUE(search.run(b.tree, b.root, false).isEmpty());
    EXPECT_GT(reader->sideBySide.load(), 0);
    // Nothing was read whole once the flag was up.
    EXPECT_LE(search.progress().first, 4 * DuplicateSearch::kQuickPrintUnits);
}

TEST(DuplicateSearch, RootOutsidePersonalDataFindsNothing)
{
    TreeBuilder b("/usr/share");
    b.file("a.bin", 5'000'000);
    b.file("b.bin", 5'000'000);
    b.finish();
    auto reader = std::make_shared<CountingReader>();
    EXPECT_TRUE(DuplicateSearch(reader).run(b.tree, b.root, false).isEmpty());
    EXPECT_EQ(reader->quick.load(), 0);
}

// Digests are of the bytes themselves, never of what a link or pipe leads to.
TEST(DuplicateSearch, DigestsReadOnlyRegularFiles)
{
    const QString dir = makeTempDir();
    const QByteArray bytes = dupBlob(200'000, 7);
    writeFile(dir + "/f", bytes);
    ASSERT_EQ(::symlink(QFile::encodeName(dir + "/f").constData(), QFile::encodeName(dir + "/link").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe").constData(), 0600), 0);
    EXPECT_EQ(DuplicateSearch::fullHash(QFile::encodeName(dir + "/f"), nullptr), platform::sha256Hex(bytes));
    EXPECT_EQ(DuplicateSearch::quickPrint(QFile::encodeName(dir + "/f")),
              platform::sha256Hex(bytes.left(32'768) + bytes.right(32'768)));
    for (const char* name : {"/link", "/pipe", "/missing"}) {
        EXPECT_FALSE(DuplicateSearch::fullHash(QFile::encodeName(dir + name), nullptr)) << name;
        EXPECT_FALSE(DuplicateSearch::quickPrint(QFile::encodeName(dir + name))) << name;
    }
    const QByteArray tiny("abc");
    writeFile(dir + "/tiny", tiny);
    EXPECT_EQ(DuplicateSearch::quickPrint(QFile::encodeName(dir + "/tiny")), platform::sha256Hex(tiny));
    EXPECT_EQ(platform::sha256Hex(tiny), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
