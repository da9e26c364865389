// The cleaning run against names, links and swaps that would make it touch
// the wrong file: names that are not valid UTF-8, a folder swapped for a link
// between scan and clean, a scan root given through a link, hard links, an
// emptied Trash with an item that stays, and put-back records through links.
#include "CleanFixture.h"
#include "model/cleanup/Cleaner.h"
#include "model/scan/DiskScanner.h"
#include "model/trash/History.h"
#include "model/trash/TrashInfo.h"
#include "model/trash/TrashState.h"
#include "platform/NoReplaceMove.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Writes `size` bytes to a path given as raw bytes (names need not be UTF-8).
void writeRaw(const QByteArray& path, qint64 size)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    const QByteArray block(4096, 'k');
    for (qint64 done = 0; done < size; done += block.size()) {
        const qint64 n = std::min<qint64>(block.size(), size - done);
        ASSERT_EQ(::write(fd, block.constData(), size_t(n)), n);
    }
    ::close(fd);
}

bool presentRaw(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray enc(const QString& s) { return QFile::encodeName(s); }

}  // namespace

// "a\xff.log" (big) beside "a\xef\xbf\xbd.log" (tiny; the same name once
// decoded) and "b\xff.log" alone: each reaches its own file, by bytes.
TEST(FileSafety, NamesThatAreNotUtf8ReachTheirOwnFile)
{
    CleanFixture f;
    const QByteArray dir = enc(f.base) + '/';
    writeRaw(dir + "a\xff.log", 256 * 1024);
    writeRaw(dir + "a\xef\xbf\xbd.log", 9);
    writeRaw(dir + "b\xff.log", 4096);
    f.scan();

    FileNode* odd = f.atBytes("a\xff.log");
    FileNode* lookAlike = f.atBytes("a\xef\xbf\xbd.log");
    FileNode* alone = f.atBytes("b\xff.log");
    ASSERT_TRUE(odd && lookAlike && alone);
    EXPECT_NE(odd, lookAlike);
    EXPECT_EQ(odd->nameBytes(), std::string_view("a\xff.log"));
    // The text lookup finds the name that really is that text.
    EXPECT_EQ(f.state->node(f.base + QStringLiteral("/a\uFFFD.log")), lookAlike);
    EXPECT_EQ(f.state->nodeForPath(f.base + QStringLiteral("/a\uFFFD.log")), lookAlike);

    const int64_t expected = odd->size + alone->size;
    const CleanResult result = f.trash({odd, alone});
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(" | ").toStdString();
    EXPECT_FALSE(result.note.has_value()) << result.note.value_or("").toStdString();
    EXPECT_EQ(result.freed, expected);
    EXPECT_FALSE(presentRaw(dir + "a\xff.log"));
    EXPECT_FALSE(presentRaw(dir + "b\xff.log"));
    EXPECT_TRUE(presentRaw(dir + "a\xef\xbf\xbd.log"));
    EXPECT_TRUE(f.state->isInTree(lookAlike));
    EXPECT_EQ(f.trashFiles().size(), 2);

    // The put-back record keeps the exact bytes of the original place.
    QFile info(platform::homeTrashDir() + QStringLiteral("/info/b\uFFFD.log.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("/b%FF.log\n"));

    // Put back returns it under its own name, beside the look-alike.
    const QList<RemovedItem> removed = f.state->trash().removed();
    ASSERT_EQ(removed.size(), 2);
    for (const RemovedItem& r : removed) {
        if (r.node == odd)
            f.state->trash().putBack(r);
    }
    ASSERT_TRUE(waitUntil([&] { return presentRaw(dir + "a\xff.log"); }));
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "a\xef\xbf\xbd.log").constData(), &st), 0);
    EXPECT_EQ(st.st_size, 9);
}

// The folder of a scanned file becomes a link to another folder holding a
// file of the same name: the clean refuses, nothing outside moves.
TEST(FileSafety, AFolderSwappedForALinkAfterTheScanSendsNothingOutsideToTheTrash)
{
    CleanFixture f;
    const QString outside = home() + QStringLiteral("/Private");
    writeFile(f.base + QStringLiteral("/logs/app.log"), "scanned");
    writeFile(outside + QStringLiteral("/app.log"), "never chosen");
    f.scan();
    FileNode* log = f.atBytes("logs/app.log");
    ASSERT_TRUE(log);

    ASSERT_TRUE(QDir().rename(f.base + "/logs", f.base + "/logs.old"));
    ASSERT_TRUE(QFile::link(outside, f.base + "/logs"));
    const CleanResult result = f.trash({log});
    EXPECT_EQ(result.errors.size(), 1);
    EXPECT_EQ(result.freed, 0);
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/app.log")));
    EXPECT_TRUE(f.trashFiles().isEmpty());
}

// A file with another link outside frees nothing when trashed; a pair of
// links both inside a trashed folder, and a lone file, free their size.
TEST(FileSafety, HardLinkedFilesFreeOnlyWhatIsReallyReleased)
{
    CleanFixture f;
    const QString elsewhere = home() + QStringLiteral("/Elsewhere");
    QDir().mkpath(elsewhere);
    writeFileOfSize(f.base + QStringLiteral("/linked.bin"), 64 * 1024);
    ASSERT_EQ(::link(enc(f.base + "/linked.bin").constData(), enc(elsewhere + "/linked.bin").constData()), 0);
    writeFileOfSize(f.base + QStringLiteral("/pair/one.bin"), 32 * 1024);
    ASSERT_EQ(::link(enc(f.base + "/pair/one.bin").constData(), enc(f.base + "/pair/two.bin").constData()), 0);
    writeFileOfSize(f.base + QStringLiteral("/solo.bin"), 16 * 1024);
    f.scan();
    FileNode* linked = f.atBytes("linked.bin");
    FileNode* pair = f.atBytes("pair");
    FileNode* solo = f.atBytes("solo.bin");
    ASSERT_TRUE(linked && pair && solo);
    ASSERT_GT(linked->size, 0);
    const int64_t released = pair->size + solo->size;

    const CleanResult result = f.trash({linked, pair, solo});
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(" | ").toStdString();
    EXPECT_EQ(result.freed, released);
    EXPECT_EQ(f.state->totalFreed(), released);
    for (const HistoryEntry& e : History::load()) {
        if (e.name == QStringLiteral("linked.bin"))
            EXPECT_EQ(e.size, 0);
    }
}

// `--scan ~/sshlink/` with ~/sshlink → ~/.ssh: the scan is of ~/.ssh itself
// (the title keeps the given name), so the refusals hold.
TEST(FileSafety, AScanRootGivenThroughALinkIsScannedAndRefusedAsItsRealPlace)
{
    CleanFixture f;
    const QString ssh = home() + QStringLiteral("/.ssh");
    writeFile(ssh + QStringLiteral("/agent.log"), "keys nearby");
    ASSERT_TRUE(QFile::link(ssh, home() + QStringLiteral("/sshlink")));
    f.state->startScan(ScanConfig{home() + QStringLiteral("/sshlink/"), QStringLiteral("sshlink"), std::nullopt,
                                  std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return f.state->phase() == Phase::Results; }));
    FileNode* root = f.state->root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->path(), ssh);
    FileNode* log = f.state->node(ssh + QStringLiteral("/agent.log"));
    ASSERT_TRUE(log);
    EXPECT_TRUE(Cleaner::blockedReason(log->path(), false).has_value());

    const CleanResult result = f.trash({log});
    EXPECT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(QFile::exists(ssh + QStringLiteral("/agent.log")));
}

// Emptying the Trash names items by their bytes (a name that is not UTF-8
// goes too), and an item that can't be deleted makes it fail, not "OK".
TEST(FileSafety, EmptyingTheTrashReportsAnItemThatStays)
{
    const TrashPaths trash = homeTrash();
    QDir().mkpath(trash.files);
    QDir().mkpath(trash.info);
    writeRaw(enc(trash.files) + "/odd\xff.txt", 4096);
    writeFile(trash.files + QStringLiteral("/plain.txt"), "x");
    EXPECT_NO_THROW(Cleaner::perform(CleanAction::EmptyTrash, trash.base));
    EXPECT_FALSE(presentRaw(enc(trash.files) + "/odd\xff.txt"));
    EXPECT_FALSE(QFile::exists(trash.files + QStringLiteral("/plain.txt")));

    // Deleting chosen Trash items for good reaches such a name as well.
    writeRaw(enc(trash.files) + "/odd\xfe.txt", 4096);
    CleanFixture f;
    const auto items = TrashInfo::scan();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1);
    f.state->trash().deleteForGood(*items);
    ASSERT_TRUE(waitUntil([&] { return f.state->trash().cleanResult().has_value() && !f.state->trash().cleaning(); }));
    EXPECT_TRUE(f.state->trash().cleanResult()->errors.isEmpty()) << f.state->trash().cleanResult()->errors.join(" | ").toStdString();
    EXPECT_FALSE(presentRaw(enc(trash.files) + "/odd\xfe.txt"));

    if (!runningAsRoot())
        GTEST_SKIP() << "needs root to mount a folder that can't be deleted";
    // A mount point in the Trash can't be removed: it must be told.
    const QString busy = trash.files + QStringLiteral("/busy");
    QDir().mkpath(busy);
    if (::mount("korvane-test", enc(busy).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs failed";
    try {
        Cleaner::perform(CleanAction::EmptyTrash, trash.base);
        ADD_FAILURE() << "an item that stayed was reported as deleted";
    } catch (const CleanError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("busy"))) << e.description().toStdString();
    }
    ::umount2(enc(busy).constData(), MNT_DETACH);
    EXPECT_TRUE(QFile::exists(busy));
}

// Put-back records that point through a link out of home, or into a
// protected place, give no original place; the move itself never follows a
// link on the way.
TEST(FileSafety, PutBackNeverLandsThroughALinkOrInAProtectedPlace)
{
    const QString outside = makeTempDir(QStringLiteral("outside"));
    ASSERT_TRUE(QFile::link(outside, home() + QStringLiteral("/link")));
    QDir().mkpath(home() + QStringLiteral("/.ssh"));
    QDir().mkpath(home() + QStringLiteral("/Documents"));
    const TrashFolder homeFolder{QUrl::fromLocalFile(platform::homeTrashDir() + "/files"), "",
                                 platform::homeTrashDir()};
    const struct {
        QString record;
        std::optional<QString> expected;
    } cases[] = {
        {home() + QStringLiteral("/Documents/a.txt"), home() + QStringLiteral("/Documents/a.txt")},
        {home() + QStringLiteral("/New/Deeper/a.txt"), home() + QStringLiteral("/New/Deeper/a.txt")},
        {home() + QStringLiteral("/link/a.txt"), std::nullopt},
        {home() + QStringLiteral("/link/sub/a.txt"), std::nullopt},
        {home() + QStringLiteral("/.ssh/authorized_keys"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrashInfo::originalPlace(c.record, homeFolder, home()), c.expected) << c.record.toStdString();

    writeFile(platform::homeTrashDir() + QStringLiteral("/files/a.txt"), "trashed");
    const platform::MoveResult moved =
        platform::moveNoReplace(platform::homeTrashDir() + QStringLiteral("/files/a.txt"),
                                home() + QStringLiteral("/link/a.txt"));
    EXPECT_FALSE(moved.ok);
    EXPECT_EQ(moved.errorCode, ELOOP);
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/a.txt")));
}
