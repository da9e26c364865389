// Size guards: the stored list, and trimming real files, including a read
// that fails and writes cut short after a number of bytes: whatever happens,
// every byte of the kept tail stays in the file and nothing is cut.
#include "model/guards/GuardsClock.h"
#include "model/guards/SizeGuards.h"
#include "model/state/StateSettings.h"
#include "platform/LogTrim.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

namespace {
constexpr int64_t kTrimMB = 1'000'000;

// Builds numbered lines up to exactly `size` bytes, so the last line is usually cut in the middle.
// The same size gives the same bytes each time, which lets a test build the content again to
// compare it with the file.
QByteArray logLines(int64_t size)
{
    QByteArray out;
    out.reserve(size);
    for (int i = 0; out.size() < size; ++i)
        out += QByteArray("entry ") + QByteArray::number(i) + " something happened again\n";
    out.truncate(size);
    return out;
}

// A file that can't be opened reads as empty, so comparing it with content that isn't empty fails
// instead of passing unnoticed.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts what the file takes on disk, which is what a trim compares with its limit; `st_blocks` is
// in units of 512 bytes whatever the file system's block size. `lstat` does not follow a link, and
// a failed call leaves the zeroed struct, giving 0.
int64_t allocated(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return int64_t(st.st_blocks) * 512;
}

// Works out independently which bytes a trim must keep: the last `kTrimKeepBytes`, begun after
// their first line feed so that the log doesn't open with half a line. A tail "b\ncd" becomes
// "cd". With no line feed, or with the first one as the very last byte, skipping would leave
// nothing to keep, so the whole piece stays.
QByteArray expectedTail(const QByteArray& original)
{
    const QByteArray last = original.right(qsizetype(std::min<int64_t>(original.size(), platform::kTrimKeepBytes)));
    const qsizetype lf = last.indexOf('\n');
    return lf >= 0 && lf < last.size() - 1 ? last.mid(lf + 1) : last;
}
}  // namespace

TEST(SizeGuardsList, AddReplacesAndMovesToTheEndRemoveAndExactMatch)
{
    SizeGuards::add({"/logs/a.log", 100});
    SizeGuards::add({"/logs/b.log", 200});
    SizeGuards::add({"/logs/a.log", 300});
    EXPECT_EQ(SizeGuards::all(), (QList<SizeGuard>{{"/logs/b.log", 200}, {"/logs/a.log", 300}}));
    EXPECT_TRUE(SizeGuards::isGuarded("/logs/a.log"));
    // Paths are compared as plain text here, so a trailing slash makes another path. `anyInside`,
    // tested further down, does tidy its paths first.
    EXPECT_FALSE(SizeGuards::isGuarded("/logs/a.log/"));
    SizeGuards::remove("/logs/none");
    SizeGuards::remove("/logs/b.log");
    EXPECT_EQ(SizeGuards::all(), (QList<SizeGuard>{{"/logs/a.log", 300}}));
    // A stored value that is not a list reads as no guards at all, not as an error.
    StateSettings::saveJson("sizeGuards", QJsonValue("garbage"));
    EXPECT_TRUE(SizeGuards::all().isEmpty());
}

TEST(SizeGuardsTrim, CutsRealFilesToTheNoteAndTheNewestPart)
{
    // The note carries the time of the trim. With the clock held still, the `trimNote()` called
    // after the trim gives the same text as the one written into the file.
    GuardsClock::setForTesting([] { return QDateTime(QDate(2026, 2, 3), QTime(4, 5), Qt::UTC); });
    const QString dir = test::makeTempDir("logs");
    struct Case {
        const char* what;
        QByteArray content;
        int64_t limit;  // -1: exactly the file's allocated size
        bool trimmed;
    };
    // The second and third cases are the two where the tail can't start after a line feed. In the
    // fourth the tail starts at byte 3 when the whole log fits in the kept size, so the longer
    // note pushes it toward the end and the file grows.
    const Case cases[] = {
        {"40 kTrimMB log at 10 kTrimMB", logLines(40 * kTrimMB), 10 * kTrimMB, true},
        {"6 kTrimMB without a line feed at 1 kTrimMB", QByteArray(6 * kTrimMB, 'x'), 1 * kTrimMB, true},
        {"only line feed is the last kept byte", QByteArray(6 * kTrimMB - 1, 'y') + '\n', 1 * kTrimMB, true},
        {"small log whose tail starts within the note's length", QByteArray("ab\n") + logLines(3000), 0, true},
        {"at the limit", logLines(2 * kTrimMB), -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir + "/app.log";
        test::writeFile(path, c.content);
        const int64_t alloc = allocated(path);
        // A limit equal to the allocated size must leave the file alone: only a file over its
        // limit is trimmed. The allocated size depends on the file system, so it is measured here
        // and not written in the table.
        const int64_t limit = c.limit < 0 ? alloc : c.limit;
        const int64_t freed = SizeGuards::trim(path, limit);
        if (!c.trimmed) {
            EXPECT_EQ(freed, 0);
            EXPECT_EQ(readAll(path), c.content);
            continue;
        }
        const QByteArray tail = expectedTail(c.content);
        EXPECT_EQ(readAll(path), SizeGuards::trimNote() + tail);
        // The freed bytes are the allocated size before the trim less the kept tail; the note is
        // not taken off.
        EXPECT_EQ(freed, alloc - tail.size());
        EXPECT_TRUE(SizeGuards::trimNote().startsWith("[Korvane trimmed this log on "));
    }
    GuardsClock::setForTesting({});
}

TEST(SizeGuardsTrim, WhatIsNoPlainWritableFileGivesNothing)
{
    const QString dir = test::makeTempDir("odd");
    test::writeFile(dir + "/real.log", logLines(3 * kTrimMB));
    ASSERT_TRUE(QFile::link(dir + "/real.log", dir + "/link.log"));
    QDir().mkpath(dir + "/folder.log");
    // The limit of 0 rules out size as the reason for the 0 result. The link is the telling case:
    // its target is a large ordinary log, which must come through whole.
    for (const char* name : {"link.log", "folder.log", "missing.log"})
        EXPECT_EQ(SizeGuards::trim(dir + "/" + name, 0), 0) << name;
    EXPECT_EQ(readAll(dir + "/real.log"), logLines(3 * kTrimMB));
    // Root may write whatever the permission bits say, so the read-only case would prove nothing
    // there.
    if (!test::runningAsRoot()) {
        QFile::setPermissions(dir + "/real.log", QFile::ReadOwner);
        EXPECT_EQ(SizeGuards::trim(dir + "/real.log", 0), 0);
        EXPECT_EQ(readAll(dir + "/real.log"), logLines(3 * kTrimMB));
    }
}

TEST(SizeGuardsTrim, AFailedReadOrACutWriteLosesNoTailByteAndCutsNothing)
{
    const QString dir = test::makeTempDir("faults");
    const QByteArray note = "[a note of some forty bytes for the test]\n";
    // The two contents need different moves. In the long log the tail lies far behind the place it
    // is copied to. In the short one it can start at byte 2, inside the room the note needs, so
    // source and destination overlap and the order of copying decides whether bytes survive.
    const QByteArray contents[] = {logLines(8 * kTrimMB), QByteArray("x\n") + logLines(100'000)};
    for (const QByteArray& content : contents) {
        const QByteArray tail = expectedTail(content);
        const int64_t tailStart = content.size() - tail.size();
        // The cuts fall before the first byte, inside the note, just past it, within the tail and
        // near its end. A rewrite through memory needs note plus tail, 42 bytes more than the tail
        // alone, so even the last cut, 3 bytes short of the tail's length, comes too early.
        for (int64_t cutAfter : {int64_t(0), int64_t(1), int64_t(note.size() - 1), int64_t(note.size() + 7),
                                 int64_t(40'000), int64_t(tail.size() - 3)}) {
            SCOPED_TRACE(QStringLiteral("%1 bytes, write cut after %2").arg(content.size()).arg(cutAfter).toStdString());
            const QString path = dir + "/app.log";
            test::writeFile(path, content);
            int64_t left = cutAfter;
            // Only reading, writing and cutting are replaced here; the copy inside the kernel, the
            // fourth hook, is left at its default and has its own test below.
            platform::TrimIO io{
                [](int fd, void* buf, size_t n, off_t off) { return ::pread(fd, buf, n, off); },
                [&left](int fd, const void* buf, size_t n, off_t off) -> ssize_t {
                    if (left <= 0) {
                        errno = EIO;
                        return -1;
                    }
                    // The write that uses up the budget is short but succeeds, and only the next
                    // one fails. The trim thus has to cope with both a partial count and an error.
                    const ssize_t w = ::pwrite(fd, buf, std::min<size_t>(n, size_t(left)), off);
                    left -= w;
                    return w;
                },
                [](int fd, off_t length) { return ::ftruncate(fd, length); },
            };
            EXPECT_EQ(platform::trimFile(QFile::encodeName(path), 0, note, &io), 0);
            const QByteArray now = readAll(path);
            ASSERT_GE(now.size(), content.size());  // never cut (a tail moved toward the end may grow it)
            qsizetype lost = 0;
            // While the tail moves, a byte may be at its new place behind the note, at its old
            // place, or at both. It counts as lost only when it is at neither. Reading the old
            // place stays in range because the file was just checked to be no shorter than before.
            for (qsizetype i = 0; i < tail.size(); ++i) {
                const bool atDestination = note.size() + i < now.size() && now.at(note.size() + i) == tail.at(i);
                const bool atSource = now.at(tailStart + i) == tail.at(i);
                lost += atDestination || atSource ? 0 : 1;
            }
            EXPECT_EQ(lost, 0);
        }
        // A read that fails: nothing written, nothing cut.
        const QString path = dir + "/app.log";
        test::writeFile(path, content);
        // Writing and cutting really work here, so an unchanged file shows that the trim itself
        // held back after the failed read.
        platform::TrimIO failingRead{
            [](int, void*, size_t, off_t) -> ssize_t {
                errno = EIO;
                return -1;
            },
            [](int fd, const void* buf, size_t n, off_t off) { return ::pwrite(fd, buf, n, off); },
            [](int fd, off_t length) { return ::ftruncate(fd, length); },
        };
        EXPECT_EQ(platform::trimFile(QFile::encodeName(path), 0, note, &failingRead), 0);
        EXPECT_EQ(readAll(path), content);
    }
}

TEST(SizeGuardsEnforce, TrimsEachGuardedFileOverItsLimitInListOrder)
{
    const QString dir = test::makeTempDir("enforce");
    test::writeFile(dir + "/big.log", logLines(12 * kTrimMB));
    test::writeFile(dir + "/small.log", logLines(1 * kTrimMB));
    SizeGuards::add({dir + "/small.log", 10 * kTrimMB});
    // A guard whose file is gone must neither stop the pass nor appear in the result, even with a
    // limit of 0. It stands before the big log so that stopping early would show.
    SizeGuards::add({dir + "/gone.log", 0});
    SizeGuards::add({dir + "/big.log", 10 * kTrimMB});
    const auto trimmed = SizeGuards::enforce();
    ASSERT_EQ(trimmed.size(), 1);
    EXPECT_EQ(trimmed.at(0).first, dir + "/big.log");
    // The pair's second value is the bytes freed: about 12 MB less the kept tail.
    EXPECT_GT(trimmed.at(0).second, 6 * kTrimMB);
}

// Which guarded files lie in a folder, at any depth, as the watch pass asks
// before it tidies that folder.
TEST(SizeGuardsEnforce, AGuardedFileLiesInsideAFolderAtAnyDepth)
{
    // Both paths are tidied before they are compared, so doubled slashes, "." and a trailing slash
    // make no difference. The match must end at a folder boundary: Downloads2 begins with the same
    // letters but is another folder. A path does not lie inside itself, and "/" holds everything
    // although it already ends in a slash.
    const struct {
        const char* file;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/home/ann/Downloads/run.log", "/home/ann/Downloads", true},
        {"/home/ann/Downloads/tool/logs/run.log", "/home/ann/Downloads", true},
        {"/home/ann/Downloads/run.log", "/home/ann/Downloads/", true},
        {"/home/ann//Downloads/./run.log", "/home/ann/Downloads", true},
        {"/home/ann/Downloads/run.log", "/home/ann//Downloads", true},
        {"/var/log/app.log", "/", true},
        {"/home/ann/Downloads2/run.log", "/home/ann/Downloads", false},
        {"/home/ann/Downloads", "/home/ann/Downloads", false},
        {"/home/ann/run.log", "/home/ann/Downloads", false},
    };
    for (const auto& c : cases) {
        // The unrelated guard comes first so that an answer taken from the first entry alone would
        // be wrong.
        const QList<SizeGuard> guards{{"/elsewhere/a.log", 1}, {QString::fromUtf8(c.file), 1}};
        EXPECT_EQ(SizeGuards::anyInside(guards, QString::fromUtf8(c.folder)), c.inside) << c.file << " in " << c.folder;
    }
    EXPECT_FALSE(SizeGuards::anyInside({}, "/"));
}

// A log many times its limit has its tail copied once inside the kernel;
// where that copy stops partway (another file system, an old kernel) the
// rest goes through memory, and where writing fails too nothing is cut and
// no kept byte is lost.
TEST(SizeGuardsTrim, ACopyInsideTheKernelThatStopsIsFinishedOrLosesNothing)
{
    const QString dir = test::makeTempDir("copy");
    const QByteArray note = "[a note]\n";
    const QByteArray content = logLines(12 * kTrimMB);
    const QByteArray tail = expectedTail(content);
    const int64_t tailStart = content.size() - tail.size();
    // The two budgets fail independently, so the table can stop the kernel's copy, the writes
    // through memory, or both. `cut` says whether the trim must still succeed.
    struct Case {
        int64_t copyBefore;  // bytes the kernel copies before it fails
        int64_t writeBefore;  // bytes written before writes fail; -1 never
        bool cut;
    };
    // A copy that stops at 1,234,567 bytes ends off any block boundary, and the rest must carry on
    // from exactly there. In the last case the writes give out one byte after a note's length, so
    // neither way can finish the job.
    const Case cases[] = {
        {-1, -1, true},  // the kernel copies it all
        {0, -1, true},
        {1'234'567, -1, true},
        {0, 0, false},
        {0, int64_t(note.size()) + 70'000, false},
        {2'000'000, int64_t(note.size()) + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("copied %1, written %2").arg(c.copyBefore).arg(c.writeBefore).toStdString());
        const QString path = dir + "/app.log";
        test::writeFile(path, content);
        const int64_t alloc = allocated(path);
        int64_t copyLeft = c.copyBefore, writeLeft = c.writeBefore;
        platform::TrimIO io{
            [](int fd, void* buf, size_t n, off_t off) { return ::pread(fd, buf, n, off); },
            [&writeLeft](int fd, const void* buf, size_t n, off_t off) -> ssize_t {
                if (writeLeft == 0) {
                    errno = EIO;
                    return -1;
                }
                const size_t count = writeLeft < 0 ? n : std::min<size_t>(n, size_t(writeLeft));
                const ssize_t w = ::pwrite(fd, buf, count, off);
                // Only a positive budget is counted down, so -1 stays "no limit" and is never
                // mistaken for a used-up one.
                if (writeLeft > 0)
                    writeLeft -= w;
                return w;
            },
            [](int fd, off_t length) { return ::ftruncate(fd, length); },
            [&copyLeft](int fd, off_t from, off_t to, size_t n) -> ssize_t {
                if (copyLeft == 0) {
                    // This is the error the kernel gives for a copy between file systems, which a
                    // caller should take as a reason to copy some other way.
                    errno = EXDEV;
                    return -1;
                }
                const size_t count = copyLeft < 0 ? n : std::min<size_t>(n, size_t(copyLeft));
                // `copy_file_range` moves the offsets it is handed, so it gets its own copies.
                // Source and destination are the same file, which it accepts only while the two
                // ranges don't overlap.
                loff_t in = from, out = to;
                const ssize_t done = ::copy_file_range(fd, &in, fd, &out, count, 0);
                // A failed call returns -1, and subtracting that would enlarge the budget.
                if (copyLeft > 0 && done > 0)
                    copyLeft -= done;
                return done;
            },
        };
        const int64_t freed = platform::trimFile(QFile::encodeName(path), 10 * kTrimMB, note, &io);
        const QByteArray now = readAll(path);
        if (c.cut) {
            EXPECT_EQ(now, note + tail);
            EXPECT_EQ(freed, alloc - tail.size());
            continue;
        }
        EXPECT_EQ(freed, 0);
        // The size must match exactly here, where the fault test allows growth: the copy at the
        // front ends before the tail's old place, so an unfinished one can't lengthen the file.
        ASSERT_EQ(now.size(), content.size());
        EXPECT_EQ(now.mid(tailStart), tail);  // the tail's own bytes are never written over
    }
}
