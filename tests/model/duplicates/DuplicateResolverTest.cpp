#include "DupTestSupport.h"
#include "model/duplicates/DuplicateResolver.h"
#include "model/shrink/ShrinkInPlace.h"
#include "model/trash/History.h"
#include "model/trash/HistoryJournal.h"
#include "platform/CloneMerge.h"
#include "platform/DirReader.h"
#include "support/BrokenModules.h"
#include "support/BtrfsImage.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

// The sentence a merge fails with, or "" when it merged.
QString mergeFailure(const QString& keeper, const QString& copy, double expectedMtime,
                     const std::function<void(platform::MergeStep)>& hook = {})
{
    try {
        DuplicateResolver::merge(enc(keeper), enc(copy), expectedMtime, hook);
        return {};
    } catch (const DuplicateResolver::Failure& f) {
        return f.description();
    }
}

struct statx fileStatx(const QString& path)
{
    struct statx sx {};
    ::statx(AT_FDCWD, enc(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_ALL, &sx);
    return sx;
}

bool noTwins(const QString& folder)
{
    for (const QString& n : namesIn(folder)) {
        if (n.startsWith(".korvane-merge-"))
            return false;
    }
    return true;
}

// A keeper and a copy with the same bytes in their own folders of `top`.
struct Pair {
    QString keeper, copy, copyDir;
    QByteArray bytes;
    double mtime = 1'700'000'000;
    Pair(const QString& top, qint64 size = 1'200'000, int seed = 1)
    {
        bytes = dupBlob(size, seed);
        keeper = top + "/Documents/report.bin";
        copyDir = top + "/Downloads";
        copy = copyDir + "/report copy.bin";
        writeFile(keeper, bytes);
        writeFile(copy, bytes);
        setMtime(copy, mtime + 0.25);
    }
};

}  // namespace

// After a merge the copy keeps its name, mode, owner, times and extended
// attributes, holds the keeper's bytes and no block of its own.
TEST(DuplicateResolver, MergesIntoAClone)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    Pair p(fs.mountPoint());
    ASSERT_EQ(::chmod(enc(p.copy).constData(), 0640), 0);
    ASSERT_EQ(::chown(enc(p.copy).constData(), 1234, 2345), 0);
    ASSERT_EQ(::setxattr(enc(p.copy).constData(), "user.note", "kept", 4, 0), 0);
    setMtime(p.copy, p.mtime + 0.25);
    // A twin that a killed run left behind, and look-alikes that are not ours.
    const QString leftover = p.copyDir + "/.korvane-merge-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    writeFile(leftover, "old twin");
    writeFile(p.copyDir + "/.korvane-merge-notes", "mine");
    writeFile(p.copyDir + "/.korvane-merge-" + QUuid::createUuid().toString(QUuid::WithoutBraces), "lower case");
    ::sync();

    EXPECT_EQ(mergeFailure(p.keeper, p.copy, p.mtime), "");
    ::sync();
    EXPECT_EQ(readAll(p.copy), p.bytes);
    EXPECT_EQ(readAll(p.keeper), p.bytes);
    const struct statx sx = fileStatx(p.copy);
    EXPECT_EQ(sx.stx_mode & 07777, 0640);
    EXPECT_EQ(sx.stx_uid, 1234u);
    EXPECT_EQ(sx.stx_gid, 2345u);
    EXPECT_DOUBLE_EQ(mtimeOf(p.copy), p.mtime + 0.25);
    char value[16] = {};
    EXPECT_EQ(::getxattr(enc(p.copy).constData(), "user.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    EXPECT_EQ(platform::privateSize(enc(p.copy)), 0);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_EQ(namesIn(p.copyDir).size(), 3);  // the copy and the two look-alikes
}

// The clone is checked against the copy byte for byte, with no digest: a
// missing digest part must not make two equal files look different.
TEST(DuplicateResolver, MergesWithoutTheDigestPart)
{
    expectOnBtrfsWithBrokenModules({QStringLiteral("digest")}, [](const QString& mountPoint) -> QString {
        Pair p(mountPoint);
        const QString failure = mergeFailure(p.keeper, p.copy, p.mtime);
        if (!failure.isEmpty())
            return failure;
        ::sync();
        if (readAll(p.copy) != p.bytes)
            return QStringLiteral("the copy's bytes changed");
        if (platform::privateSize(enc(p.copy)) != 0)
            return QStringLiteral("the copy keeps blocks of its own");
        return {};
    });
}

TEST(DuplicateResolver, FailuresLeaveTheCopyAlone)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QString other = makeTempDir("elsewhere");  // not the btrfs mount
    struct Case {
        const char* what;
        std::function<void(Pair&)> arrange;
        double mtimeShift;
        QString sentence;
    } cases[] = {
        {"mtime off by exactly one second", [](Pair& p) { setMtime(p.copy, p.mtime + 1.0); }, 0,
         "“report copy.bin” changed since it was checked. Scan again to be safe."},
        {"mtime half a second off passes", [](Pair& p) { setMtime(p.copy, p.mtime + 0.5); }, 0, ""},
        {"edited keeper",
         [](Pair& p) {
             QFile f(p.keeper);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(600'000);
             f.write("edited");
         },
         0.25, "“report copy.bin” is no longer identical to the copy being kept."},
        // Changed since the search, its time put back (as some tools do): only
        // the fresh digests of both files show it.
        {"copy edited, time put back",
         [](Pair& p) {
             QFile f(p.copy);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(900'000);
             f.write("edited");
             f.close();
             setMtime(p.copy, p.mtime + 0.25);
         },
         0.25, "“report copy.bin” is no longer identical to the copy being kept."},
        {"deleted copy", [](Pair& p) { QFile::remove(p.copy); }, 0.25,
         "Couldn't merge “report copy.bin”: No such file or directory"},
        {"keeper on another file system",
         [&other](Pair& p) {
             const QString moved = other + "/report.bin";
             QFile::remove(moved);
             ASSERT_TRUE(QFile::copy(p.keeper, moved));
             p.keeper = moved;
         },
         0.25, "Couldn't merge “report copy.bin”: Invalid cross-device link"},
        {"hard link",
         [](Pair& p) { ASSERT_EQ(::link(enc(p.copy).constData(), enc(p.copyDir + "/other name").constData()), 0); },
         0.25, "Couldn't merge “report copy.bin”: it has other hard links, so no space would be freed."},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString top = fs.mountPoint() + QStringLiteral("/case%1").arg(n++);
        Pair p(top);
        c.arrange(p);
        const QByteArray copyBefore = readAll(p.copy);
        const struct statx before = fileStatx(p.copy);
        EXPECT_EQ(mergeFailure(p.keeper, p.copy, p.mtime + c.mtimeShift), c.sentence) << c.what;
        EXPECT_TRUE(noTwins(p.copyDir)) << c.what;
        if (c.sentence.isEmpty())
            continue;
        EXPECT_EQ(readAll(p.copy), copyBefore) << c.what;
        EXPECT_EQ(fileStatx(p.copy).stx_ino, before.stx_ino) << c.what;
    }
}

// Writes to a file that another program holds open would be lost once the
// file is replaced, so such a file is left alone.
TEST(DuplicateResolver, FileOpenForWritingIsLeftAlone)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    Pair p(fs.mountPoint());
    const int writer = ::open(enc(p.copy).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(mergeFailure(p.keeper, p.copy, p.mtime),
              "Couldn't merge “report copy.bin”: another program has it open for writing.");
    ::close(writer);
    EXPECT_TRUE(noTwins(p.copyDir));
    EXPECT_EQ(mergeFailure(p.keeper, p.copy, p.mtime), "");
}

// A program that opens the copy for writing after the contents were compared
// (between the check and the swap) stops the merge: its writes would go to
// the file being replaced.
TEST(DuplicateResolver, WriterAfterTheComparisonStopsTheSwap)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    Pair p(fs.mountPoint());
    const struct statx before = fileStatx(p.copy);
    int opened = 0;
    const auto hook = [&](platform::MergeStep s) {
        if (s != platform::MergeStep::Verified)
            return;
        // Non-blocking: the open is refused while the lease is being broken,
        // and the break is what the merge must notice.
        const int fd = ::open(enc(p.copy).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        opened = fd >= 0 ? 1 : (errno == EWOULDBLOCK ? -1 : -2);
        if (fd >= 0)
            ::close(fd);
    };
    EXPECT_EQ(mergeFailure(p.keeper, p.copy, p.mtime, hook),
              "Couldn't merge “report copy.bin”: another program has it open for writing.");
    EXPECT_EQ(opened, -1);
    EXPECT_EQ(readAll(p.copy), p.bytes);
    EXPECT_EQ(fileStatx(p.copy).stx_ino, before.stx_ino);
    EXPECT_TRUE(noTwins(p.copyDir));
}

// On a file system that cannot clone nothing at all is created: the copy's
// inode, change time and bytes and its folder's time stay as they were.
TEST(DuplicateResolver, FileSystemThatCannotCloneIsUntouched)
{
    Ext4Image fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    Pair p(fs.mountPoint());
    const struct statx before = fileStatx(p.copy);
    const double folderBefore = mtimeOf(p.copyDir);
    ::usleep(20'000);
    EXPECT_EQ(mergeFailure(p.keeper, p.copy, p.mtime),
              "Couldn't merge “report copy.bin”: Operation not supported");
    const struct statx after = fileStatx(p.copy);
    EXPECT_EQ(after.stx_ino, before.stx_ino);
    EXPECT_EQ(after.stx_ctime.tv_sec, before.stx_ctime.tv_sec);
    EXPECT_EQ(after.stx_ctime.tv_nsec, before.stx_ctime.tv_nsec);
    EXPECT_EQ(readAll(p.copy), p.bytes);
    EXPECT_DOUBLE_EQ(mtimeOf(p.copyDir), folderBefore);
}

// A merge killed at any point leaves the copy's path with its full bytes;
// only hidden twins may remain, and the next merge clears them.
TEST(DuplicateResolver, KilledMergeLosesNothing)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    Pair p(fs.mountPoint(), 6'000'000, 9);
    auto check = [&](const std::string& when) {
        EXPECT_EQ(readAll(p.copy), p.bytes) << when;
        EXPECT_EQ(readAll(p.keeper), p.bytes) << when;
        for (const QString& n : namesIn(p.copyDir))
            EXPECT_TRUE(n == "report copy.bin" || n.startsWith(".korvane-merge-")) << when << " " << n.toStdString();
    };
    auto runChild = [&](int killAtStep) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto hook = [killAtStep](platform::MergeStep s) {
                if (int(s) == killAtStep)
                    ::raise(SIGKILL);
            };
            platform::mergeIntoClone(enc(p.keeper), enc(p.copy), p.mtime, hook);
            ::_exit(0);
        }
        return pid;
    };
    const int steps = int(platform::MergeStep::OldRemoved) + 1;
    for (int k = 0; k < steps; ++k) {
        const pid_t pid = runChild(k);
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << k;
        check("step " + std::to_string(k));
        setMtime(p.copy, p.mtime + 0.25);  // a finished swap kept it, but be sure
    }
    QRandomGenerator gen(42);
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = runChild(-1);
        ASSERT_GT(pid, 0);
        ::usleep(gen.bounded(0, 30'000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        check("random round " + std::to_string(round));
        setMtime(p.copy, p.mtime + 0.25);
    }
    EXPECT_EQ(mergeFailure(p.keeper, p.copy, p.mtime), "");
    EXPECT_EQ(namesIn(p.copyDir), QStringList({"report copy.bin"}));
    check("after a clean merge");
}

// Names that are not UTF-8, each with a look-alike beside it (its name
// holds U+FFFD): the copy named is merged into a clone of the keeper named,
// by their exact bytes; the look-alikes keep their own storage and inodes.
TEST(DuplicateResolver, ANameThatIsNotUtf8AndItsLookAlike)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QByteArray top = enc(fs.mountPoint());
    const QByteArray bytes = dupBlob(600'000, 21);
    const QByteArray keeper = top + "/k\xe9.bin";
    const QByteArray keeperAlike = top + "/k\xef\xbf\xbd.bin";
    const QByteArray copy = top + "/c\xe9.bin";
    const QByteArray copyAlike = top + "/c\xef\xbf\xbd.bin";
    auto put = [](const QByteArray& path, const QByteArray& data) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
        ::close(fd);
    };
    put(keeper, bytes);
    put(keeperAlike, dupBlob(600'000, 22));  // other bytes: merging from it would fail
    put(copy, bytes);
    put(copyAlike, bytes);
    ::sync();
    struct statx before {};
    ASSERT_EQ(::statx(AT_FDCWD, copyAlike.constData(), AT_SYMLINK_NOFOLLOW, STATX_ALL, &before), 0);
    struct statx sx {};
    ASSERT_EQ(::statx(AT_FDCWD, copy.constData(), AT_SYMLINK_NOFOLLOW, STATX_ALL, &sx), 0);
    const double mtime = double(sx.stx_mtime.tv_sec) + double(sx.stx_mtime.tv_nsec) / 1e9;

    EXPECT_NO_THROW(DuplicateResolver::merge(keeper, copy, mtime));
    ::sync();
    EXPECT_EQ(platform::privateSize(copy), 0);
    struct statx after {};
    ASSERT_EQ(::statx(AT_FDCWD, copyAlike.constData(), AT_SYMLINK_NOFOLLOW, STATX_ALL, &after), 0);
    EXPECT_EQ(after.stx_ino, before.stx_ino);
    EXPECT_GT(platform::privateSize(copyAlike), 0);
    EXPECT_GT(platform::privateSize(keeperAlike), 0);
}

// A merge killed after its exchange still gets its history entry: the next
// start finishes it from the intent recorded before the exchange and removes
// the hidden twin holding the old file; killed before the exchange, nothing
// is recorded and the next run in that folder removes the stale twin.
TEST(DuplicateResolver, AKilledMergeIsRecordedOrUndoneAndItsTwinGoes)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    // A killed merge is settled only for the person's own files: here the
    // home is on the image.
    qputenv("HOME", fs.mountPoint().toUtf8());
    using platform::MergeStep;
    for (const MergeStep killAt : {MergeStep::TwinCreated, MergeStep::Synced, MergeStep::Exchanged, MergeStep::OldRemoved}) {
        const QString top = fs.mountPoint() + QStringLiteral("/step%1").arg(int(killAt));
        Pair p(top, 2'800'000, 5);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const HistoryEntry draft = HistoryEntry::make("report copy.bin", p.copy, 2'800'000, HistoryEntry::Kind::Merged);
            DuplicateResolver::recorded(draft, enc(p.copy), [&] {
                DuplicateResolver::merge(enc(p.keeper), enc(p.copy), p.mtime, [killAt](MergeStep s) {
                    if (s == killAt)
                        ::raise(SIGKILL);
                });
            });
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string where = "step " + std::to_string(int(killAt));
        ASSERT_TRUE(WIFSIGNALED(status)) << where;

        HistoryJournal::mergeOrphans();  // the next start
        const QList<HistoryEntry> entries = History::load();
        const bool exchanged = killAt == MergeStep::Exchanged || killAt == MergeStep::OldRemoved;
        ASSERT_EQ(entries.size(), exchanged ? 1 : 0) << where;
        if (exchanged) {
            EXPECT_EQ(entries.at(0).kind, HistoryEntry::Kind::Merged);
            EXPECT_EQ(entries.at(0).path, p.copy);
        }
        EXPECT_EQ(readAll(p.copy), p.bytes) << where;
        Shrinker::sweepLeftoverCopiesOnce(enc(p.copyDir));  // the next run there
        EXPECT_EQ(namesIn(p.copyDir), QStringList({"report copy.bin"})) << where;
        QFile::remove(History::url());
    }
}

// A merge killed once the clone took the copy's name, after which the person
// put another file at that name: the next start finds there not the clone
// the merge recorded, so it claims no merge, and the copy it finds under the
// hidden twin's name (which the next run would sweep away) goes to the Trash
// rather than being removed.
TEST(DuplicateResolver, AKilledMergeWhosePlaceChangedRemovesNothing)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    qputenv("HOME", fs.mountPoint().toUtf8());
    using platform::MergeStep;
    Pair p(fs.mountPoint() + QStringLiteral("/changed"), 2'800'000, 9);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const HistoryEntry draft = HistoryEntry::make("report copy.bin", p.copy, 2'800'000, HistoryEntry::Kind::Merged);
        DuplicateResolver::recorded(draft, enc(p.copy), [&] {
            DuplicateResolver::merge(enc(p.keeper), enc(p.copy), p.mtime, [](MergeStep s) {
                if (s == MergeStep::Exchanged)
                    ::raise(SIGKILL);
            });
        });
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    struct stat twinSt {};
    QString twin;
    for (const QString& n : namesIn(p.copyDir)) {
        if (n.startsWith(".korvane-merge-"))
            twin = p.copyDir + QLatin1Char('/') + n;
    }
    ASSERT_FALSE(twin.isEmpty());
    ASSERT_EQ(::lstat(enc(twin).constData(), &twinSt), 0);
    // The person's new file at that name.
    ASSERT_TRUE(QFile::remove(p.copy));
    writeFile(p.copy, "a new report");

    HistoryJournal::mergeOrphans();  // the next start
    EXPECT_TRUE(History::load().isEmpty());
    EXPECT_EQ(readAll(p.copy), QByteArray("a new report"));
    // The file that stood under the twin's name is still on the disk, in the Trash.
    bool kept = false;
    QDirIterator it(fs.mountPoint(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st {};
        const QString f = it.next();
        kept = kept || (::lstat(enc(f).constData(), &st) == 0 && st.st_ino == twinSt.st_ino && f.contains("/.Trash-"));
    }
    EXPECT_TRUE(kept);
}
