#include "DupTestSupport.h"
#include "model/duplicates/FolderCompressor.h"
#include "platform/CompressInPlace.h"
#include "support/BrokenModules.h"
#include "support/BtrfsImage.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

QByteArray cipEnc(const QString& p)
{
    return QFile::encodeName(p);
}

// Text that compresses well: lines of words, different per seed.
QByteArray cipText(qint64 size, int seed)
{
    static const char* const words[] = {"storage ", "folder ", "report ", "quarterly ", "numbers ",
                                        "copy ",    "drive ",  "linux ",  "korvane ",   "btrfs\n"};
    QRandomGenerator gen{quint32(seed)};
    QByteArray b;
    b.reserve(size + 16);
    while (b.size() < size)
        b.append(words[gen.bounded(10)]);
    b.truncate(size);
    return b;
}

bool cipSetFlag(const QString& path, int flag, bool on)
{
    const int fd = ::open(cipEnc(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | flag) : (flags & ~flag);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

platform::CompressFileResult::Status cipStatus(const QString& path)
{
    return platform::compressFile(cipEnc(path)).status;
}

int64_t cipStored(const QString& path)
{
    const int fd = ::open(cipEnc(path).constData(), O_RDONLY | O_CLOEXEC);
    const int64_t s = platform::storedSize(fd);
    ::close(fd);
    return s;
}

// What compsize says the file takes on disk ("Disk Usage" of the TOTAL line).
std::optional<int64_t> cipCompsize(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable("compsize");
    if (tool.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(tool, {"-b", path});
    if (!p.waitForFinished(30000))
        return std::nullopt;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QStringList parts = line.simplified().split(' ');
        if (parts.size() >= 3 && parts.first() == "TOTAL")
            return parts.at(2).toLongLong();
    }
    return std::nullopt;
}

}  // namespace

// Real compression on btrfs: a text file gets smaller and keeps its bytes,
// mode and times; files that must not or cannot gain are left exactly as
// they were (no twin remains).
TEST(CompressInPlace, CompressesTextAndLeavesTheRestAlone)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    using Status = platform::CompressFileResult::Status;
    const QString dir = fs.mountPoint() + "/Archive";
    QDir().mkpath(dir);

    const QString text = dir + "/notes.txt";
    const QByteArray textBytes = cipText(3'000'000, 1);
    writeFile(text, textBytes);
    ::chmod(cipEnc(text).constData(), 0640);
    ::setxattr(cipEnc(text).constData(), "user.tag", "kept", 4, 0);
    setMtime(text, 1'600'000'000.5);
    const int64_t before = cipStored(text);
    const platform::CompressFileResult r = platform::compressFile(cipEnc(text));
    ASSERT_EQ(r.status, Status::Compressed) << r.errorCode;
    EXPECT_EQ(readAll(text), textBytes);
    EXPECT_EQ(mtimeOf(text), 1'600'000'000.5);
    struct stat st {};
    ::stat(cipEnc(text).constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    char tag[8] = {};
    EXPECT_EQ(::getxattr(cipEnc(text).constData(), "user.tag", tag, sizeof tag), 4);
    const int64_t after = cipStored(text);
    EXPECT_EQ(r.saved, before - after);
    EXPECT_GT(r.saved, 1'000'000);
    if (const auto real = cipCompsize(text)) {
        EXPECT_NEAR(double(after), double(*real), double(*real) * 0.05) << "compsize " << *real;
    }
    // Compressed already: nothing more to win.
    EXPECT_EQ(cipStatus(text), Status::NotWorth);

    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"small.txt", [](const QString& p) { writeFile(p, cipText(8191, 2)); }},
        {"random.bin", [](const QString& p) { writeFile(p, dupBlob(2'000'000, 3)); }},
        {"linked.txt",
         [&](const QString& p) {
             writeFile(p, cipText(400'000, 4));
             ::link(cipEnc(p).constData(), cipEnc(dir + "/other-name.txt").constData());
         }},
        {"clone.txt",
         [&](const QString& p) {
             writeFile(dir + "/clone-source.txt", cipText(400'000, 5));
             ASSERT_TRUE(reflinkCopy(dir + "/clone-source.txt", p));
         }},
        {"locked.txt",
         [](const QString& p) {
             writeFile(p, cipText(400'000, 6));
             cipSetFlag(p, FS_IMMUTABLE_FL, true);
         }},
        {"nocow.txt",
         [](const QString& p) {
             writeFile(p, QByteArray());
             cipSetFlag(p, FS_NOCOW_FL, true);
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
             f.write(cipText(400'000, 7));
         }},
    };
    for (const Case& c : cases) {
        const QString p = dir + "/" + c.name;
        c.make(p);
        const QByteArray bytes = readAll(p);
        const double mtime = mtimeOf(p);
        EXPECT_EQ(cipStatus(p), Status::NotWorth) << c.name;
        EXPECT_EQ(readAll(p), bytes) << c.name;
        EXPECT_EQ(mtimeOf(p), mtime) << c.name;
    }
    cipSetFlag(dir + "/locked.txt", FS_IMMUTABLE_FL, false);
    for (const QString& n : namesIn(dir))
        EXPECT_FALSE(n.startsWith(".korvane-compress-")) << n.toStdString();
}

// A file is replaced only when the twin saves more than 4,096 bytes. Stored
// sizes are whole 4,096-byte blocks, so the closest savings are one block
// (left as it was) and two (replaced): 8,192 and 12,288 bytes of text both
// deflate into one block.
TEST(CompressInPlace, SavingOfExactlyOneBlockIsNotWorthIt)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    using Status = platform::CompressFileResult::Status;
    const QString dir = fs.mountPoint() + "/Edge";
    QDir().mkpath(dir);
    const struct {
        qint64 size;
        Status status;
        int64_t saved;
    } cases[] = {
        {8'192, Status::NotWorth, 0},         // 8,192 → 4,096: exactly 4,096 saved
        {12'288, Status::Compressed, 8'192},  // 12,288 → 4,096
    };
    static_assert(platform::kCompressMinimumGain == 4'096);
    for (const auto& c : cases) {
        const QString p = dir + QStringLiteral("/text-%1.txt").arg(c.size);
        const QByteArray bytes = cipText(c.size, 11);
        writeFile(p, bytes);
        setMtime(p, 1'600'000'000);
        ::sync();
        ASSERT_EQ(cipStored(p), c.size);
        const platform::CompressFileResult r = platform::compressFile(cipEnc(p));
        EXPECT_EQ(r.status, c.status) << c.size << " " << r.errorCode;
        EXPECT_EQ(r.saved, c.saved) << c.size;
        EXPECT_EQ(cipStored(p), c.size - c.saved) << c.size;
        EXPECT_EQ(readAll(p), bytes) << c.size;
        EXPECT_EQ(mtimeOf(p), 1'600'000'000) << c.size;
    }
    for (const QString& n : namesIn(dir))
        EXPECT_FALSE(n.startsWith(".korvane-compress-")) << n.toStdString();
}

// The twin is checked against the file byte for byte, with no digest: a
// missing digest part must not make a file look changed under our hands.
TEST(CompressInPlace, CompressesWithoutTheDigestPart)
{
    expectOnBtrfsWithBrokenModules({QStringLiteral("digest")}, [](const QString& mountPoint) -> QString {
        const QString text = mountPoint + "/notes.txt";
        const QByteArray bytes = cipText(1'000'000, 9);
        writeFile(text, bytes);
        const platform::CompressFileResult r = platform::compressFile(cipEnc(text));
        if (r.status != platform::CompressFileResult::Status::Compressed)
            return QStringLiteral("status %1, error %2").arg(int(r.status)).arg(r.errorCode);
        if (readAll(text) != bytes)
            return QStringLiteral("the bytes changed");
        return {};
    });
}

// On a file system that can't compress nothing is created: not even the
// folder's dates change.
TEST(CompressInPlace, RefusesOffBtrfs)
{
    Ext4Image fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QString path = fs.mountPoint() + "/notes.txt";
    writeFile(path, cipText(500'000, 8));
    setMtime(fs.mountPoint(), 1'500'000'000);
    EXPECT_EQ(cipStatus(path), platform::CompressFileResult::Status::Unsupported);
    EXPECT_EQ(mtimeOf(fs.mountPoint()), 1'500'000'000);
    EXPECT_EQ(FolderCompressor::compressFile(cipEnc(path)), 0);
}

// A process killed at every step boundary of compressing, and at random
// instants, leaves each file with its full original bytes; only hidden
// twins may remain, and the next run in that folder removes them.
TEST(CompressInPlace, KilledCompressionLosesNothing)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QString dir = fs.mountPoint() + "/Old";
    QDir().mkpath(dir);
    const QString path = dir + "/log.txt";
    const QByteArray bytes = cipText(4'000'000, 9);
    auto fresh = [&] {
        QFile::remove(path);
        writeFile(path, bytes);
        setMtime(path, 1'600'000'000);
    };
    auto check = [&](const std::string& when) {
        EXPECT_EQ(readAll(path), bytes) << when;
        for (const QString& n : namesIn(dir))
            EXPECT_TRUE(n == "log.txt" || n.startsWith(".korvane-compress-")) << when << " " << n.toStdString();
    };
    auto runChild = [&](int killAtStep) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto hook = [killAtStep](platform::CompressStep s) {
                if (int(s) == killAtStep)
                    ::raise(SIGKILL);
            };
            platform::compressFile(cipEnc(path), hook);
            ::_exit(0);
        }
        return pid;
    };
    const int steps = int(platform::CompressStep::OldRemoved) + 1;
    for (int k = 0; k < steps; ++k) {
        fresh();
        const pid_t pid = runChild(k);
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << k;
        check("step " + std::to_string(k));
    }
    QRandomGenerator gen(7);
    for (int round = 0; round < 12; ++round) {
        fresh();
        const pid_t pid = runChild(-1);
        ASSERT_GT(pid, 0);
        ::usleep(gen.bounded(0, 60'000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        check("random round " + std::to_string(round));
    }
    // The next listing of the folder sweeps what the killed runs left.
    fresh();
    const auto any = [](const QByteArray&) { return true; };
    const platform::CompressListing listing = platform::listForCompression(cipEnc(dir), any, any);
    ASSERT_EQ(listing.files.size(), 1u);
    EXPECT_EQ(QFile::decodeName(listing.files.front()), path);
    EXPECT_EQ(namesIn(dir), QStringList({"log.txt"}));
    EXPECT_EQ(cipStatus(path), platform::CompressFileResult::Status::Compressed);
    EXPECT_EQ(namesIn(dir), QStringList({"log.txt"}));
    check("after a clean run");
}

// The folder walk: six workers on stripes, packages and compressed formats
// left out, hidden files included, the total set once, folder dates put
// back, and a stop request ends the run after the files already started.
TEST(FolderCompress, StripesSkipsAndStops)
{
    const QString top = home() + "/Projects";
    for (int i = 0; i < 20; ++i)
        writeFile(QString("%1/sub%2/f%3.txt").arg(top).arg(i % 3).arg(i, 2, 10, QChar('0')), "x");
    writeFile(top + "/.hidden.txt", "x");
    writeFile(top + "/photo.JPG", "x");
    writeFile(top + "/App.app/Contents/binary", "x");
    writeFile(top + "/Lib.photoslibrary/db.sqlite", "x");
    setMtime(top + "/sub1", 1'400'000'000);
    setMtime(top, 1'400'000'100);

    struct Case {
        const char* name;
        bool stopAfterFirst;
    };
    for (const Case& c : {Case{"whole", false}, Case{"stopped", true}}) {
        QMutex lock;
        QStringList seen;
        CompressProgress progress;
        const int64_t saved = FolderCompressor::compress(cipEnc(top), progress, [&](const QByteArray& path) {
            QMutexLocker hold(&lock);
            seen.append(QFile::decodeName(path));
            if (c.stopAfterFirst)
                progress.setCancelled(true);
            return int64_t(5000);
        });
        const CompressProgress::Counts counts = progress.counts();
        EXPECT_EQ(counts.total, 21) << c.name;
        for (const QString& s : seen) {
            EXPECT_FALSE(s.contains("photo.JPG") || s.contains(".app/") || s.contains(".photoslibrary/"))
                << s.toStdString();
        }
        if (c.stopAfterFirst) {
            EXPECT_LE(counts.done, 6) << c.name;  // each worker finishes what it started
            EXPECT_GE(counts.done, 1) << c.name;
        } else {
            EXPECT_EQ(counts.done, 21);
            EXPECT_TRUE(seen.contains(top + "/.hidden.txt"));
            seen.removeDuplicates();
            EXPECT_EQ(seen.size(), 21);
        }
        EXPECT_EQ(saved, int64_t(counts.done) * 5000) << c.name;
        EXPECT_EQ(mtimeOf(top + "/sub1"), 1'400'000'000) << c.name;
        EXPECT_EQ(mtimeOf(top), 1'400'000'100) << c.name;
    }

    // An empty folder: total 0, nothing saved, dates still put back.
    QDir().mkpath(home() + "/Empty");
    setMtime(home() + "/Empty", 1'300'000'000);
    CompressProgress progress;
    EXPECT_EQ(FolderCompressor::compress(cipEnc(home() + "/Empty"), progress), 0);
    EXPECT_EQ(progress.counts().total, 0);
    EXPECT_EQ(mtimeOf(home() + "/Empty"), 1'300'000'000);
}

// Whole folders on btrfs: every file keeps its bytes, the folders their
// dates, and the saving is what the files' stored sizes say.
TEST(FolderCompress, CompressesAFolderOnBtrfs)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QString top = fs.mountPoint() + "/Old";
    QMap<QString, QByteArray> files;
    files[top + "/a.txt"] = cipText(1'000'000, 11);
    files[top + "/deep/b.csv"] = cipText(700'000, 12);
    files[top + "/deep/c.jpg"] = cipText(700'000, 13);  // skipped by its extension
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(it.key(), it.value());
    setMtime(top + "/deep", 1'500'000'000);
    setMtime(top, 1'500'000'050);
    const int64_t jpgBefore = cipStored(top + "/deep/c.jpg");
    CompressProgress progress;
    const int64_t saved = FolderCompressor::compress(cipEnc(top), progress);
    EXPECT_GT(saved, 1'000'000);
    EXPECT_EQ(progress.counts().total, 2);
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_EQ(readAll(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(cipStored(top + "/deep/c.jpg"), jpgBefore);
    EXPECT_EQ(mtimeOf(top + "/deep"), 1'500'000'000);
    EXPECT_EQ(mtimeOf(top), 1'500'000'050);
}

// Many files in one folder: the six workers compress side by side without
// removing each other's twins, so the folder saves what compressing its
// files one at a time saves. A twin a killed run left is swept once, before
// the workers start, and never listed.
TEST(FolderCompress, ManyFilesInOneFolderSaveAsMuchAsOneAtATime)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    constexpr int kFiles = 48;
    const QString together = fs.mountPoint() + "/Together";
    const QString alone = fs.mountPoint() + "/Alone";
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray bytes = cipText(300'000, 100 + i);
        writeFile(QString("%1/f%2.txt").arg(together).arg(i), bytes);
        writeFile(QString("%1/f%2.txt").arg(alone).arg(i), bytes);
    }
    writeFile(together + "/.korvane-compress-0A1B2C3D", cipText(300'000, 99));

    CompressProgress progress;
    const int64_t saved = FolderCompressor::compress(cipEnc(together), progress);
    EXPECT_EQ(progress.counts().total, kFiles);
    EXPECT_EQ(progress.counts().done, kFiles);

    int64_t savedAlone = 0;
    for (int i = 0; i < kFiles; ++i)
        savedAlone += FolderCompressor::compressFile(cipEnc(QString("%1/f%2.txt").arg(alone).arg(i)));
    ASSERT_GT(savedAlone, int64_t(kFiles) * 100'000);
    EXPECT_GE(saved, savedAlone - savedAlone / 50) << "six workers saved " << saved << ", one " << savedAlone;

    for (int i = 0; i < kFiles; ++i) {
        const QString f = QString("%1/f%2.txt").arg(together).arg(i);
        EXPECT_EQ(readAll(f), cipText(300'000, 100 + i)) << f.toStdString();
        EXPECT_LT(cipStored(f), 200'000) << f.toStdString();
    }
    for (const QString& n : namesIn(together))
        EXPECT_FALSE(n.startsWith(".korvane-compress-")) << n.toStdString();
}

// A name that is not UTF-8 beside its look-alike (its name holds U+FFFD):
// the folder's listing names both by their exact bytes, and compressing one
// leaves the other exactly as it was.
TEST(FolderCompress, ANameThatIsNotUtf8AndItsLookAlike)
{
    BtrfsImage fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.why().toStdString();
    const QByteArray dir = cipEnc(fs.mountPoint() + "/Odd");
    QDir().mkpath(QFile::decodeName(dir));
    const QByteArray odd = dir + "/a\xe9.txt";
    const QByteArray alike = dir + "/a\xef\xbf\xbd.txt";
    const QByteArray oddBytes = cipText(400'000, 31);
    const QByteArray alikeBytes = cipText(400'000, 32);
    for (const auto& [path, bytes] : {std::pair{odd, oddBytes}, std::pair{alike, alikeBytes}}) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    auto stored = [](const QByteArray& path) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const int64_t s = platform::storedSize(fd);
        ::close(fd);
        return s;
    };
    auto contents = [](const QByteArray& path) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        QByteArray out(500'000, '\0');
        const ssize_t n = ::read(fd, out.data(), size_t(out.size()));
        ::close(fd);
        out.truncate(int(std::max<ssize_t>(0, n)));
        return out;
    };
    const auto any = [](const QByteArray&) { return true; };
    const platform::CompressListing listing = platform::listForCompression(dir, any, any);
    std::vector<QByteArray> listed = listing.files;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<QByteArray>{odd, alike}));

    const int64_t alikeBefore = stored(alike);
    struct stat alikeSt {};
    ASSERT_EQ(::lstat(alike.constData(), &alikeSt), 0);
    EXPECT_GT(FolderCompressor::compressFile(odd), 100'000);
    EXPECT_LT(stored(odd), 200'000);
    EXPECT_EQ(contents(odd), oddBytes);
    struct stat alikeAfter {};
    ASSERT_EQ(::lstat(alike.constData(), &alikeAfter), 0);
    EXPECT_EQ(alikeAfter.st_ino, alikeSt.st_ino);
    EXPECT_EQ(stored(alike), alikeBefore);
    EXPECT_EQ(contents(alike), alikeBytes);
}
