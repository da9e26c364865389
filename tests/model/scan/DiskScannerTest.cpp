/*
 * Lays out real folders on disk, scans them and compares the returned tree with sizes, counts and
 * names known beforehand or worked out independently by lstat and du. Most tests go through
 * scanLogical, which picks the devices for the path, runs the scan and keeps the scanner alive,
 * because the nodes belong to it. A scan is either logical (file lengths) or allocated (disk
 * blocks, folders' own included), and the two need different expectations. Cases that depend on
 * root, du, a mount or btrfs skip themselves or take another route where the machine can't provide
 * them.
 */
#include "model/scan/DiskScanner.h"
#include "support/BtrfsImage.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Looks at direct children only and gives null when none has the name. Tests that chain calls rely
// on the fixture having made every level; where absence is possible, the result is checked first.
FileNode* childNamed(const FileNode* n, const QString& name)
{
    for (FileNode* c : n->children()) {
        if (c->name() == name)
            return c;
    }
    return nullptr;
}

// With `logical` false this runs an allocated scan, despite the name. The returned root is
// borrowed from the scanner and must not be deleted; pass `keep` to read the scanner's progress
// afterwards.
FileNode* scanLogical(const QString& path, std::shared_ptr<DiskScanner>* keep = nullptr, bool logical = true)
{
    auto scanner = DiskScanner::forPath(path, logical);
    FileNode* root = scanner->scan(path);
    if (keep)
        *keep = scanner;
    // Being static, the list outlives the call, so a test may hold trees from several scans at
    // once and compare them.
    static std::vector<std::shared_ptr<DiskScanner>> alive;  // keep arenas for the test's life
    alive.push_back(scanner);
    return root;
}

// Checks every folder's figures and order against its children, recursively.
void expectInvariants(const FileNode* n)
{
    // A file has no children to add up; its own size was already compared by the caller's loop.
    if (!n->isDirectory())
        return;
    // Starting at the largest value lets the first child pass whatever its size. After that sizes
    // may only fall or stay equal.
    int64_t size = 0, count = 0, prev = INT64_MAX;
    for (const FileNode* c : n->children()) {
        EXPECT_EQ(c->parent, n);
        EXPECT_LE(c->size, prev) << c->path().toStdString();
        prev = c->size;
        size += c->size;
        // A folder contributes the files below it and not itself, so an empty folder adds 0.
        count += c->isDirectory() ? c->fileCount : 1;
        expectInvariants(c);
    }
    // Holds for logical trees only: in an allocated scan a folder's size also includes its own
    // blocks, which no child accounts for.
    EXPECT_EQ(n->size, size) << n->path().toStdString();
    EXPECT_EQ(n->fileCount, count) << n->path().toStdString();
}

// The allocated bytes of every folder at or below `path` (files left out).
int64_t folderBlocks(const QString& path)
{
    // lstat keeps links out: the listing below also returns links to folders, and each of those
    // ends here with 0 instead of being walked.
    struct stat st {};
    if (::lstat(QFile::encodeName(path), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    // st_blocks counts units of 512 bytes whatever the file system's block size, so a 4 KiB folder
    // reports 8 and gives 4096.
    int64_t sum = int64_t(st.st_blocks) * 512;
    for (const QString& name : QDir(path).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        sum += folderBlocks(path + QLatin1Char('/') + name);
    return sum;
}

// `du -sxB1 path` as a number, or -1 when du can't be run. -x keeps du on
// the folder's own mount, as the scanner does.
int64_t duBytes(const QString& path)
{
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-sxB1"), path});
    // The wait is ten minutes, enough for a large tree. Only a crash or timeout counts as failure
    // here; du's exit code is ignored, so a total printed despite an unreadable subfolder is still
    // used.
    if (!du.waitForFinished(600'000) || du.exitStatus() != QProcess::NormalExit)
        return -1;
    // du prints the number, a tab and the path. Empty output leaves an empty first part, which
    // fails to parse and becomes -1.
    const QByteArray first = du.readAllStandardOutput().split('\t').value(0);
    bool ok = false;
    const qlonglong n = first.toLongLong(&ok);
    return ok ? n : -1;
}

}  // namespace

TEST(DiskScanner, BuildsSummedSortedTreeWithTotalsMatchingProgress)
{
    const QString root = makeTempDir(QStringLiteral("scan"));
    writeFileOfSize(root + "/a/one.bin", 5000);
    writeFileOfSize(root + "/a/two.bin", 100);
    writeFileOfSize(root + "/b/c/d/deep.bin", 7000);
    writeFile(root + "/top.txt", "hello");
    QDir().mkpath(root + "/empty");
    // The three names probe the package rule: an upper-case extension counts, while a bare "app"
    // and a name ending in a dot do not.
    writeFileOfSize(root + "/Thing.APP/Contents/bin", 300);
    QDir().mkpath(root + "/app");
    QDir().mkpath(root + "/dotted.");

    std::shared_ptr<DiskScanner> scanner;
    FileNode* tree = scanLogical(root, &scanner);
    EXPECT_EQ(tree->name(), root);
    EXPECT_EQ(tree->rootPath(), root);
    // The total is 12405 bytes in five files; the empty folders add nothing to either figure.
    EXPECT_EQ(tree->size, 5000 + 100 + 7000 + 5 + 300);
    EXPECT_EQ(tree->fileCount, 5);
    expectInvariants(tree);
    // b, c and d each hold a single entry, so child(0) is certain here without a lookup by name.
    EXPECT_EQ(childNamed(tree, "b")->child(0)->child(0)->child(0)->path(), root + "/b/c/d/deep.bin");

    const auto p = scanner->progress();
    EXPECT_EQ(p.bytes, tree->size);
    EXPECT_EQ(p.files, tree->fileCount);

    EXPECT_TRUE(childNamed(tree, "Thing.APP")->isPackage());
    EXPECT_EQ(childNamed(tree, "Thing.APP")->size, 300);
    EXPECT_FALSE(childNamed(tree, "app")->isPackage());
    EXPECT_FALSE(childNamed(tree, "dotted.")->isPackage());
    // An empty folder must stay distinguishable from one that couldn't be read.
    EXPECT_FALSE(childNamed(tree, "empty")->accessDenied());
}

TEST(DiskScanner, EqualSizesKeepListingOrder)
{
    const QString root = makeTempDir(QStringLiteral("order"));
    // Every third file is empty: 14 files of 0 bytes and 26 of 5, so both groups have many ties to
    // keep in order.
    for (int i = 0; i < 40; ++i)
        writeFileOfSize(root + QStringLiteral("/f%1").arg(i), i % 3 == 0 ? 0 : 5);
    // The listing order is the file system's; read it the same way.
    QDir dir(root);
    const QStringList listed = dir.entryList(QDir::Files, QDir::Unsorted);
    FileNode* tree = scanLogical(root);
    QStringList fives, zeros;
    for (const QString& n : listed)
        (QFileInfo(root + "/" + n).size() == 5 ? fives : zeros).append(n);
    QStringList got;
    for (FileNode* c : tree->children())
        got.append(c->name());
    // Larger sizes come first, and within each group the order must be the one the directory gave,
    // which an unstable sort would break.
    EXPECT_EQ(got, fives + zeros);
}

TEST(DiskScanner, HardLinksCountOnce)
{
    const QString root = makeTempDir(QStringLiteral("links"));
    writeFileOfSize(root + "/x/file", 10000);
    QDir().mkpath(root + "/y");
    ASSERT_EQ(::link(QFile::encodeName(root + "/x/file"), QFile::encodeName(root + "/y/link")), 0);
    // Both kinds of scan have to recognise the second name as the same file.
    for (bool logical : {true, false}) {
        FileNode* tree = scanLogical(root, nullptr, logical);
        FileNode* a = childNamed(childNamed(tree, "x"), "file");
        FileNode* b = childNamed(childNamed(tree, "y"), "link");
        ASSERT_TRUE(a && b);
        EXPECT_EQ(tree->fileCount, 2);
        // Allocated scans also count the three folders' own blocks.
        const int64_t folders = logical ? 0 : folderBlocks(root);
        EXPECT_EQ(a->size + b->size + folders, tree->size);
        // Which of the two names carries the bytes depends on which the walk meets first, so the
        // test accepts either. Both still count as files.
        EXPECT_TRUE(a->size == 0 || b->size == 0);
        EXPECT_GT(tree->size, 0);
    }
}

TEST(DiskScanner, SymlinksAreFilesNeverFollowed)
{
    const QString root = makeTempDir(QStringLiteral("sym"));
    writeFileOfSize(root + "/real/big", 50000);
    ASSERT_TRUE(QFile::link(root + "/real", root + "/alias"));
    FileNode* tree = scanLogical(root);
    FileNode* alias = childNamed(tree, "alias");
    ASSERT_TRUE(alias);
    EXPECT_FALSE(alias->isDirectory());
    EXPECT_EQ(alias->childCount(), 0u);
    // The two files are real/big and the link itself; following the link would have counted big
    // twice.
    EXPECT_EQ(tree->fileCount, 2);
    EXPECT_LT(alias->size, 50000);

    // A root whose last component is a link: empty, denied.
    FileNode* linkedRoot = scanLogical(root + "/alias");
    EXPECT_TRUE(linkedRoot->accessDenied());
    EXPECT_EQ(linkedRoot->childCount(), 0u);
    EXPECT_EQ(linkedRoot->size, 0);
}

// A folder named through a link (the link itself, or a home reached through
// one) is scanned where it really is; links inside it stay links.
TEST(DiskScanner, RealRootResolvesTheNamedFolderOnly)
{
    // The temporary folder may itself lie behind a link. Without resolving it first, realRoot's
    // answers would differ from the expected strings in their prefix.
    const QString root = QFileInfo(makeTempDir(QStringLiteral("named"))).canonicalFilePath();
    writeFileOfSize(root + "/real/home/photo", 40000);
    writeFileOfSize(root + "/outside/big", 90000);
    ASSERT_TRUE(QFile::link(root + "/real", root + "/alias"));
    ASSERT_TRUE(QFile::link(root + "/outside", root + "/real/home/shortcut"));
    ASSERT_TRUE(QFile::link(root + "/nowhere", root + "/dangling"));

    EXPECT_EQ(DiskScanner::realRoot(root + "/alias"), root + "/real");
    EXPECT_EQ(DiskScanner::realRoot(root + "/alias/home"), root + "/real/home");
    EXPECT_EQ(DiskScanner::realRoot(root + "/real/home"), root + "/real/home");
    // What can't be resolved is kept as named, so opening it says why.
    EXPECT_EQ(DiskScanner::realRoot(root + "/dangling"), root + "/dangling");
    EXPECT_EQ(DiskScanner::realRoot(root + "/missing"), root + "/missing");

    FileNode* home = scanLogical(DiskScanner::realRoot(root + "/alias/home"));
    EXPECT_FALSE(home->accessDenied());
    // The photo and the shortcut. Had the shortcut been followed, the size would reach at least
    // 130000, well over the limit checked below.
    EXPECT_EQ(home->fileCount, 2);
    FileNode* shortcut = childNamed(home, "shortcut");
    ASSERT_TRUE(shortcut);
    EXPECT_FALSE(shortcut->isDirectory());
    EXPECT_LT(home->size, 90000);
}

TEST(DiskScanner, MissingRootIsDeniedAndEmpty)
{
    // A failed scan still returns a root node, never null, so the reason can be read from it.
    FileNode* tree = scanLogical(makeTempDir() + "/does-not-exist");
    EXPECT_TRUE(tree->accessDenied());
    EXPECT_EQ(tree->size, 0);
    EXPECT_EQ(tree->mtime, 0);
}

TEST(DiskScanner, EmptyDeviceSetListsOnlyRootFiles)
{
    const QString root = makeTempDir(QStringLiteral("nodev"));
    writeFileOfSize(root + "/a.bin", 10);
    writeFileOfSize(root + "/sub/b.bin", 10);
    // The arguments are the devices to enter, the paths to skip and the logical flag. With no
    // device allowed, the root is still listed, but "sub" is left out entirely rather than shown
    // empty. The tree is valid only while this local scanner exists.
    DiskScanner scanner({}, {}, true);
    FileNode* tree = scanner.scan(root);
    ASSERT_EQ(tree->childCount(), 1u);
    EXPECT_EQ(tree->child(0)->name(), "a.bin");
    EXPECT_EQ(tree->size, 10);
}

TEST(DiskScanner, SkipPathsLeaveFoldersOut)
{
    const QString root = makeTempDir(QStringLiteral("skip"));
    writeFileOfSize(root + "/keep/a", 10);
    writeFileOfSize(root + "/skipme/b", 10);
    // The real device is needed: with an empty set "keep" would be missing too, and the skip list
    // would not be what was tested.
    auto dev = DiskScanner::deviceOf(root);
    ASSERT_TRUE(dev);
    DiskScanner scanner({*dev}, {root + "/skipme"}, true);
    FileNode* tree = scanner.scan(root);
    EXPECT_TRUE(childNamed(tree, "keep"));
    EXPECT_FALSE(childNamed(tree, "skipme"));
}

TEST(DiskScanner, StopRequestReturnsFinishedPartialTree)
{
    const QString root = makeTempDir(QStringLiteral("stop"));
    for (int i = 0; i < 200; ++i)
        writeFile(root + QStringLiteral("/d%1/e/f").arg(i), "x");
    auto scanner = DiskScanner::forPath(root, true);
    // The scan must not clear a request made before it starts; the flag is read again after it.
    scanner->setCancelled(true);  // before the walk: nothing is read
    FileNode* tree = scanner->scan(root);
    EXPECT_EQ(tree->childCount(), 0u);
    EXPECT_FALSE(tree->accessDenied());
    EXPECT_TRUE(scanner->cancelled());

    // Mid-walk: whatever was read is consistent, unread folders are empty, not denied.
    auto mid = DiskScanner::forPath(root, true);
    // Cancels from a second thread once five files are counted, so progress and setCancelled are
    // used while scan runs. The walk may finish before the request lands, hence the check for at
    // most 200 files and not fewer.
    std::thread stopper([&] {
        while (mid->progress().files < 5)
            std::this_thread::yield();
        mid->setCancelled(true);
    });
    FileNode* partial = mid->scan(root);
    stopper.join();
    expectInvariants(partial);
    EXPECT_LE(partial->fileCount, 200);
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const FileNode*)> noDenied = [&](const FileNode* n) {
        EXPECT_FALSE(n->accessDenied());
        for (const FileNode* c : n->children())
            noDenied(c);
    };
    noDenied(partial);
}

TEST(DiskScanner, NonUtf8NamesSurviveAsBytes)
{
    const QString root = makeTempDir(QStringLiteral("bytes"));
    // A lone byte E9 is not valid UTF-8, so the file is created through its raw bytes and compared
    // with pathBytes, not with a QString.
    const QByteArray name = QFile::encodeName(root) + "/caf\xe9.txt";
    FILE* f = fopen(name.constData(), "w");
    ASSERT_TRUE(f);
    fputs("abc", f);
    fclose(f);
    FileNode* tree = scanLogical(root);
    ASSERT_EQ(tree->childCount(), 1u);
    EXPECT_EQ(tree->child(0)->pathBytes(), name);
    EXPECT_EQ(tree->size, 3);
}

TEST(DiskScanner, PathsLongerThanTheSystemLimitAreWalked)
{
    const QString root = makeTempDir(QStringLiteral("long"));
    QByteArray path = QFile::encodeName(root);
    const QByteArray part(200, 'n');
    // 30 levels of 200 characters: well past PATH_MAX (4096).
    int base = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(base, 0);
    // Each level adds 201 bytes with its slash, about 6030 in all. No single call could take that
    // path, so every step works relative to the open parent, and the child is opened before the
    // parent is closed.
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(::mkdirat(base, part.constData(), 0755), 0);
        int next = ::openat(base, part.constData(), O_RDONLY | O_DIRECTORY);
        ::close(base);
        base = next;
        ASSERT_GE(base, 0);
    }
    int fd = ::openat(base, "leaf", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    ::close(base);
    FileNode* tree = scanLogical(root);
    EXPECT_EQ(tree->fileCount, 1);
    EXPECT_EQ(tree->size, 5);
}

TEST(DiskScanner, UnreadableFolderIsMarkedAndWalkGoesOn)
{
    const QString root = makeTempDir(QStringLiteral("deny"));
    writeFileOfSize(root + "/open/a", 10);
    writeFileOfSize(root + "/locked/secret", 10);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked"), 0), 0);
    if (!runningAsRoot()) {
        FileNode* tree = scanLogical(root);
        FileNode* locked = childNamed(tree, "locked");
        ASSERT_TRUE(locked);
        EXPECT_TRUE(locked->accessDenied());
        EXPECT_EQ(locked->size, 0);
        EXPECT_EQ(tree->size, 10);
        return;
    }
    // Root reads everything: scan as an unprivileged user in a child process.
    // It reaches the fixture through the run's own folders, which get the
    // search bit for others and keep their other bits; the shared temporary
    // folder above them is never touched.
    const QString shared = QDir::tempPath();
    // Starts at the fixture's parent and climbs. For a fixture at /tmp/a/b it changes /tmp/a and
    // stops at /tmp, which lacks the trailing slash part.
    for (QString p = QFileInfo(root).path(); p.startsWith(shared + QLatin1Char('/')); p = QFileInfo(p).path()) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(p), &st), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(p), (st.st_mode & 07777) | S_IXOTH), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(root), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/open"), 0755), 0);
    // This style runs the test again in a fresh process instead of continuing in a bare fork,
    // which matters when threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The group is dropped before the user, since without root the group could no longer be
    // changed. Exit code 3 means the switch failed, 1 a wrong tree, and only 0 passes.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(3);
            auto scanner = DiskScanner::forPath(root, true);
            FileNode* tree = scanner->scan(root);
            FileNode* locked = childNamed(tree, "locked");
            const bool ok = locked && locked->accessDenied() && locked->size == 0 && tree->size == 10
                            && tree->fileCount == 1;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DiskScanner, OtherMountsInsideTheFolderAreLeftOut)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString root = makeTempDir(QStringLiteral("mnt"));
    writeFileOfSize(root + "/plain/a", 10);
    QDir().mkpath(root + "/mounted");
    if (::mount("tmpfs", QFile::encodeName(root + "/mounted"), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount tmpfs here";
    writeFileOfSize(root + "/mounted/inside", 10);
    // The scan has to run while the tmpfs is mounted, and nothing between mount and umount may
    // return early, or the mount would stay behind.
    FileNode* tree = scanLogical(root);
    ::umount(QFile::encodeName(root + "/mounted"));
    EXPECT_TRUE(childNamed(tree, "plain"));
    EXPECT_FALSE(childNamed(tree, "mounted"));  // absent, not an empty node
    EXPECT_EQ(tree->size, 10);
}

TEST(DiskScanner, ReflinkedClonesShareTheirBlocksOnce)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QString root = fs.mountPoint() + "/data";
    QDir().mkpath(root + "/copies");
    // Incompressible-looking content so btrfs stores it as normal extents.
    QByteArray bytes(10'000'000, 0);
    // A fixed seed gives the same content on every run. The top byte is taken because the low bits
    // of such a generator repeat quickly.
    uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 24);
    }
    writeFile(root + "/original", bytes);
    ::sync();
    QProcess cp;
    // With "always" cp fails when it can't share blocks, instead of quietly making a full copy.
    // The syncs before and after put the data on disk, so its extents exist when the scan asks for
    // them.
    cp.start("cp", {"--reflink=always", root + "/original", root + "/copies/clone"});
    ASSERT_TRUE(cp.waitForFinished());
    ASSERT_EQ(cp.exitCode(), 0) << cp.readAllStandardError().toStdString();
    ::sync();

    FileNode* allocated = scanLogical(root, nullptr, false);
    FileNode* logical = scanLogical(root, nullptr, true);
    EXPECT_EQ(logical->size, 20'000'000);
    // The pair adds one copy's blocks (allocation rounds to 4 KiB blocks).
    EXPECT_GE(allocated->size, 10'000'000);
    // One copy rounds up to 10,002,432 bytes, which leaves room for the folders' own blocks.
    // Counting the clone again would give about 20 million.
    EXPECT_LT(allocated->size, 10'100'000);
    EXPECT_EQ(allocated->fileCount, 2);
}

// On Linux a folder holds blocks of its own (4 KiB and up, more for a folder
// of many names); du and the disk's used space count them, so an allocated
// scan does too, and comes to du's figure byte for byte. Logical scans and
// file counts leave folders out.
TEST(DiskScanner, AllocatedScanEqualsDuIncludingFoldersOwnBlocks)
{
    if (QStandardPaths::findExecutable(QStringLiteral("du")).isEmpty())
        GTEST_SKIP() << "du is not installed";
    const QString root = makeTempDir(QStringLiteral("du"));
    int64_t logicalBytes = 0;
    int files = 0;
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 12; ++b) {
            const QString dir = root + QStringLiteral("/a%1/b%2").arg(a).arg(b);
            QDir().mkpath(dir + QStringLiteral("/empty"));
            // True for 48 of the 144 folders, with sizes that differ: a3/b3 gets 4003 bytes, while
            // a1/b1 holds only its empty folder.
            if ((a + b) % 3 == 0) {
                writeFileOfSize(dir + QStringLiteral("/f.bin"), 1000 * (a + 1) + b);
                logicalBytes += 1000 * (a + 1) + b;
                ++files;
            }
        }
    }
    // One folder of many long names: its own blocks grow well past 4 KiB.
    for (int i = 0; i < 600; ++i) {
        writeFile(root + QStringLiteral("/wide/%1-a-rather-long-file-name-to-fill-the-folder.txt").arg(i), "x");
        logicalBytes += 1;
        ++files;
    }
    // A hard link counts once, as du counts it.
    ASSERT_EQ(::link(QFile::encodeName(root + "/a0/b0/f.bin"), QFile::encodeName(root + "/a0/twin.bin")), 0);
    // The twin raises the file count but not logicalBytes, making 649 files in all.
    ++files;
    // Makes sure the fixture does its job: were this folder a single block, a scan that assumed
    // 4096 per folder would pass unnoticed.
    ASSERT_GT(folderBlocks(root + "/wide"), 4096);

    const int64_t du = duBytes(root);
    ASSERT_GT(du, 0);
    std::shared_ptr<DiskScanner> scanner;
    FileNode* allocated = scanLogical(root, &scanner, false);
    EXPECT_EQ(allocated->size, du);
    // The subfolders compared lie outside a0 on purpose. The hard-linked file may be charged to
    // either of its names there, so a separate du of a0/b0 could differ from the scan.
    EXPECT_EQ(childNamed(allocated, "wide")->size, duBytes(root + "/wide"));
    EXPECT_EQ(childNamed(childNamed(allocated, "a3"), "b3")->size, duBytes(root + "/a3/b3"));
    EXPECT_EQ(childNamed(childNamed(childNamed(allocated, "a1"), "b1"), "empty")->size,
              duBytes(root + "/a1/b1/empty"));
    EXPECT_EQ(allocated->fileCount, files);
    EXPECT_EQ(scanner->progress().bytes, allocated->size);

    FileNode* logical = scanLogical(root);
    EXPECT_EQ(logical->size, logicalBytes);
    EXPECT_EQ(logical->fileCount, files);
    expectInvariants(logical);
}

TEST(DiskScanner, AllocatedScanOfUsrEqualsDu)
{
    if (!QFileInfo(QStringLiteral("/usr")).isDir() || QStandardPaths::findExecutable(QStringLiteral("du")).isEmpty())
        GTEST_SKIP() << "no /usr or no du here";
    // du runs on both sides of the scan; equal figures suggest /usr held still meanwhile, so the
    // three can be compared exactly.
    const int64_t before = duBytes(QStringLiteral("/usr"));
    FileNode* tree = scanLogical(QStringLiteral("/usr"), nullptr, false);
    const int64_t after = duBytes(QStringLiteral("/usr"));
    if (before != after)
        GTEST_SKIP() << "/usr changed during the test";
    EXPECT_EQ(tree->size, before);
}
