/*
 * Replaces a file by a reflink clone of an identical one, so that both share their blocks on disk.
 * mergeIntoClone() builds the clone under a temporary twin name in the copy's folder, compares it
 * with the copy, gives it the copy's metadata and then exchanges the two names. A read lease and
 * repeated identity checks notice other programs that touch the copy meanwhile.
 * removeLeftoverTwins() clears twins left by runs that ended midway and spares those still locked.
 * A MergeTwinWatch on the same thread is told of each finished twin before the exchange and can
 * stop it.
 */
#include "platform/CloneMerge.h"

#include "platform/DirReader.h"
#include "platform/FileDigest.h"
#include "platform/FileSwap.h"
#include "platform/SwapStatx.h"
#include "platform/UniqueFd.h"

#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace korvane::platform {

const char* const kMergeTwinPrefix = ".korvane-merge-";

namespace {

// The innermost watch of this thread; merges on other threads do not see it.
thread_local MergeTwinWatch* t_twinWatch = nullptr;

CloneMergeResult mergeOutcome(CloneMergeResult::Status s, int err = 0)
{
    return {s, err};
}

// Precise enough for the one-second comparison only. The copy's times are carried over from the
// whole-number fields instead.
double mergeSeconds(const struct statx_timestamp& t)
{
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A lease breaker makes the kernel signal the holder (SIGIO, which would end
// the process by default). Merges notice a broken lease by asking for it
// again before the swap, so the signal itself is not needed.
void mergeIgnoreLeaseSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        // Only the default action is replaced, so a handler the program has installed stays. The
        // setting holds for the whole process, hence once.
        if (::sigaction(SIGIO, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            ::signal(SIGIO, SIG_IGN);
    });
}

// Names of the extended attributes of an open file; false on a failure
// other than "this file system has none".
bool mergeListXattrs(int fd, std::vector<std::string>& names)
{
    names.clear();
    // The size is asked for first and the list read second. If it grows in between, the read fails
    // with ERANGE and both steps are repeated, four times at most.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t need = ::flistxattr(fd, nullptr, 0);
        if (need < 0)
            return errno == ENOTSUP;
        std::string buf(size_t(need), '\0');
        const ssize_t got = need == 0 ? 0 : ::flistxattr(fd, buf.data(), buf.size());
        if (got < 0) {
            if (errno == ERANGE)
                continue;  // grew in between
            return false;
        }
        // The names stand one after another, each ended by a NUL. For "user.a" and "user.b" got is
        // 14: the first ends at 6, the second starts at 7 and ends at 13.
        for (size_t pos = 0; pos < size_t(got);) {
            const size_t end = buf.find('\0', pos);
            const size_t stop = end == std::string::npos ? size_t(got) : end;
            if (stop > pos)
                names.emplace_back(buf.substr(pos, stop - pos));
            pos = stop + 1;
        }
        return true;
    }
    // Callers pass errno on as their result, so giving up must leave a fitting value in it.
    errno = ERANGE;
    return false;
}

bool mergeReadXattr(int fd, const std::string& name, std::string& value)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t need = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (need < 0)
            return false;
        value.assign(size_t(need), '\0');
        // An empty value is valid. The second call is skipped for it, because a size of 0 would
        // only ask for the length again.
        const ssize_t got = need == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            // The value may have become shorter since its size was asked for.
            value.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    errno = ERANGE;
    return false;
}

// Gives the twin the copy's extended attributes, exactly: attributes the
// twin got on its own (a folder's default ACL) and the copy lacks go.
int mergeCopyXattrs(int from, int to)
{
    // The result is 0 or an errno value, not a bool.
    std::vector<std::string> wanted, present;
    if (!mergeListXattrs(from, wanted))
        return errno;
    if (mergeListXattrs(to, present)) {
        for (const std::string& n : present) {
            if (std::find(wanted.begin(), wanted.end(), n) == wanted.end())
                ::fremovexattr(to, n.c_str());
        }
    }
    std::string value;
    for (const std::string& n : wanted) {
        if (!mergeReadXattr(from, n, value)) {
            if (errno == ENODATA)
                continue;  // removed in between
            return errno;
        }
        if (::fsetxattr(to, n.c_str(), value.data(), value.size(), 0) != 0)
            return errno;
    }
    return 0;
}

// Accepts only digits, capital A to F and dashes, and exactly the given length, so that other
// files sharing the prefix are not taken for twins.
bool mergeTwinSuffixOk(const char* s, int length)
{
    int n = 0;
    for (; s[n]; ++n) {
        const char c = s[n];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-'))
            return false;
    }
    return n == length;
}

}  // namespace

int copyExtendedAttributes(int fromFd, int toFd)
{
    return mergeCopyXattrs(fromFd, toFd);
}

void ignoreLeaseBreakSignal()
{
    mergeIgnoreLeaseSignal();
}

int removeLeftoverTwins(int dirFd, const char* prefix, int suffixLength)
{
    // A descriptor of its own, because closedir() closes the one it was given and reading would
    // otherwise move the position of dirFd.
    const int dup = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dup < 0)
        return 0;
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return 0;
    }
    const size_t prefixLength = std::strlen(prefix);
    // Names are collected first and removed after closedir(), so the folder is not changed by this
    // loop while it is being read.
    std::vector<std::string> doomed;
    while (struct dirent* d = ::readdir(dir)) {
        if (std::strncmp(d->d_name, prefix, prefixLength) != 0 || !mergeTwinSuffixOk(d->d_name + prefixLength, suffixLength))
            continue;
        struct stat st {};
        // Links, folders and files of other accounts are passed over, whatever their name.
        if (::fstatat(dirFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        doomed.emplace_back(d->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : doomed) {
        // A twin whose writer lives holds the working-copy lock: left alone.
        const UniqueFd held(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        struct stat named {};
        // unlinkat() goes by name, so the name must still lead to the file that was locked. Inode
        // and device are compared after the lock is held; a mismatch leaves the entry alone. The
        // lock ends when held closes at the end of the round.
        if (!held.ok() || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(held.get(), &st) != 0
            || ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || st.st_ino != named.st_ino
            || st.st_dev != named.st_dev)
            continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

// Watches nest: the new one hides the earlier one until its destructor puts that back. They must
// therefore end in reverse order, on the thread that made them.
MergeTwinWatch::MergeTwinWatch(MergeTwinReady ready) : m_ready(std::move(ready)), m_previous(t_twinWatch)
{
    t_twinWatch = this;
}

MergeTwinWatch::~MergeTwinWatch()
{
    t_twinWatch = m_previous;
}

bool reportMergeTwin(const QByteArray& twinPath, const FileState& twin)
{
    MergeTwinWatch* watch = t_twinWatch;
    // Without a watch or a callback the answer is true and the merge goes on. A false from the
    // callback makes mergeIntoClone() drop the twin and fail with EIO.
    return !watch || !watch->m_ready || watch->m_ready(twinPath, twin);
}

// The checks that can refuse without leaving a trace come first, then the twin is made, filled,
// verified and exchanged. An early return closes the descriptors through UniqueFd, and closing the
// copy also gives up its lease.
CloneMergeResult mergeIntoClone(const QByteArray& keeperPath, const QByteArray& copyPath, double expectedMtime,
                                const std::function<void(MergeStep)>& stepHook)
{
    using Status = CloneMergeResult::Status;
    auto step = [&](MergeStep s) {
        if (stepHook)
            stepHook(s);
    };
    const int slash = copyPath.lastIndexOf('/');
    if (slash < 0 || slash == copyPath.size() - 1)
        return mergeOutcome(Status::Failed, EINVAL);
    // "/a" splits into "/" and "a", "/x/a" into "/x" and "a". A path without a slash or ending in
    // one was refused above.
    const QByteArray folder = slash == 0 ? QByteArray("/") : copyPath.left(slash);
    const QByteArray name = copyPath.mid(slash + 1);

    UniqueFd dir(openDirectory(folder.toStdString()));
    if (!dir.ok())
        return mergeOutcome(Status::Failed, errno);
    // 36 is the length of a UUID without braces: 32 digits and 4 dashes. It has to fit the names
    // made below.
    removeLeftoverTwins(dir.get(), kMergeTwinPrefix, 36);

    struct statx before {};
    if (!swapStatx(dir.get(), name.constData(), 0, before))
        return mergeOutcome(Status::Failed, errno);
    if (!S_ISREG(before.stx_mode))
        return mergeOutcome(Status::Changed);
    // Written as a negation so that a NaN is refused too. With 100.0 expected, 100.7 passes and
    // 101.0 does not.
    if (!(std::abs(mergeSeconds(before.stx_mtime) - expectedMtime) < 1.0))
        return mergeOutcome(Status::Changed);
    // Exchanging one name would part it from the file's other names, which would keep the old
    // data.
    if (before.stx_nlink > 1)
        return mergeOutcome(Status::HardLinks);
    // A file system that can't clone fails before anything is created here.
    if (!supportsReflinks(dir.get()))
        return mergeOutcome(Status::Failed, EOPNOTSUPP);

    UniqueFd keeper(openRegularForReading(keeperPath));
    if (!keeper.ok())
        return mergeOutcome(Status::NotSame);
    struct statx keeperSx {};
    if (!swapStatx(keeper.get(), "", AT_EMPTY_PATH, keeperSx))
        return mergeOutcome(Status::NotSame);
    if (swapMountOf(keeperSx) != swapMountOf(before))
        return mergeOutcome(Status::Failed, EXDEV);
    if (keeperSx.stx_ino == before.stx_ino && keeperSx.stx_dev_major == before.stx_dev_major
        && keeperSx.stx_dev_minor == before.stx_dev_minor)
        return mergeOutcome(Status::HardLinks);  // the very same file

    UniqueFd copy(openRegularForReadingAt(dir.get(), name));
    if (!copy.ok())
        return mergeOutcome(Status::NotSame);
    // The name may have come to mean another file since the first look, so the opened file is
    // compared with it.
    struct statx opened {};
    if (!swapStatx(copy.get(), "", AT_EMPTY_PATH, opened) || !swapSameFile(opened, before))
        return mergeOutcome(Status::Changed);
    // Writes by another program to the file being replaced would be lost:
    // a read lease is granted only while nobody has it open for writing.
    mergeIgnoreLeaseSignal();
    // EAGAIN means the file is open for writing somewhere; other errors are reported as failures.
    if (::fcntl(copy.get(), F_SETLEASE, F_RDLCK) != 0)
        return errno == EAGAIN ? mergeOutcome(Status::InUse) : mergeOutcome(Status::Failed, errno);
    step(MergeStep::Checked);

    // Capital letters are needed here, since mergeTwinSuffixOk() rejects small ones and the sweep
    // would then miss the twin.
    const QByteArray twinName =
        kMergeTwinPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    // O_EXCL refuses a name that already exists. Mode 0600 keeps the contents private until the
    // copy's own mode is set.
    UniqueFd twin(::openat(dir.get(), twinName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!twin.ok())
        return mergeOutcome(Status::Failed, errno);
    lockNewWorkingCopy(twin.get());  // a sweep (here or in another process) leaves it alone
    step(MergeStep::TwinCreated);
    // Until the exchange, errors after this point leave through here, so no twin stays behind.
    // errno is read as the argument, before unlinkat() can change it.
    auto fail = [&](Status s, int err = 0) {
        ::unlinkat(dir.get(), twinName.constData(), 0);
        return mergeOutcome(s, err);
    };

    if (::ioctl(twin.get(), FICLONE, keeper.get()) != 0)
        return fail(Status::Failed, errno);
    step(MergeStep::Cloned);

    // The decision rests on what was cloned, read back now, against the copy.
    // Byte for byte, with no digest: a failed read is our failure, never a
    // sign the two files differ.
    const std::optional<bool> same = sameBytesOfFiles(twin.get(), copy.get());
    if (!same)
        return fail(Status::Failed, EIO);
    if (!*same)
        return fail(Status::NotSame);
    step(MergeStep::Verified);

    if (::fchown(twin.get(), before.stx_uid, before.stx_gid) != 0 && errno != EPERM)
        return fail(Status::Failed, errno);
    // Comes after fchown(), which can clear the set-user-ID and set-group-ID bits.
    if (::fchmod(twin.get(), before.stx_mode & 07777) != 0)
        return fail(Status::Failed, errno);
    if (const int err = mergeCopyXattrs(copy.get(), twin.get()))
        return fail(Status::Failed, err);
    // Access time first, then modification time, as futimens() expects. Both date from before the
    // comparison read the copy, and they are set after cloning, which gives the twin new times.
    const struct timespec times[2] = {{before.stx_atime.tv_sec, before.stx_atime.tv_nsec},
                                      {before.stx_mtime.tv_sec, before.stx_mtime.tv_nsec}};
    if (::futimens(twin.get(), times) != 0)
        return fail(Status::Failed, errno);
    step(MergeStep::MetadataCopied);
    // The twin must be on disk before it takes the copy's name, or a crash could leave that name
    // with incomplete data.
    if (::fsync(twin.get()) != 0)
        return fail(Status::Failed, errno);
    step(MergeStep::Synced);
    {
        struct stat made {};
        if (::fstat(twin.get(), &made) != 0)
            return fail(Status::Failed, errno);
        FileState twinState;
        twinState.id = {uint64_t(made.st_dev), uint64_t(made.st_ino)};
        twinState.regular = S_ISREG(made.st_mode);
        // st_blocks counts units of 512 bytes, whatever the file system's block size: 8 blocks are
        // 4096 bytes.
        twinState.allocated = int64_t(made.st_blocks) * 512;
        twinState.length = int64_t(made.st_size);
        twinState.mode = uint32_t(made.st_mode & 07777);
        twinState.mtimeSec = int64_t(made.st_mtim.tv_sec);
        twinState.mtimeNsec = int64_t(made.st_mtim.tv_nsec);
        // For the root folder the path starts with an empty text, which gives "/name" instead of
        // "//name".
        if (!reportMergeTwin((folder == "/" ? QByteArray() : folder) + '/' + twinName, twinState))
            return fail(Status::Failed, EIO);
    }

    // Last look: the same file, unchanged, and still nobody writing to it.
    struct statx now {};
    if (!swapStatx(dir.get(), name.constData(), 0, now) || !swapSameFile(now, before))
        return fail(Status::Changed);
    // The lease no longer reads as F_RDLCK once another program has asked to write, even if it is
    // still waiting.
    if (::fcntl(copy.get(), F_GETLEASE) != F_RDLCK)
        return fail(Status::InUse);
    // An exchange never leaves the copy's name empty, and it keeps the old file under the twin's
    // name, where it can be checked and, if need be, swapped back.
    if (::renameat2(dir.get(), twinName.constData(), dir.get(), name.constData(), RENAME_EXCHANGE) != 0)
        return fail(Status::Failed, errno);
    step(MergeStep::Exchanged);
    struct statx swapped {};
    if (!swapStatx(dir.get(), twinName.constData(), 0, swapped) || swapped.stx_ino != before.stx_ino) {
        // Something else took the name between the look and the swap: put it back.
        if (::renameat2(dir.get(), twinName.constData(), dir.get(), name.constData(), RENAME_EXCHANGE) == 0)
            return fail(Status::Changed);
        // The twin's name may now hold another program's file, so nothing is deleted.
        return mergeOutcome(Status::Changed);
    }
    ::unlinkat(dir.get(), twinName.constData(), 0);
    step(MergeStep::OldRemoved);
    ::fsync(dir.get());
    ::fcntl(copy.get(), F_SETLEASE, F_UNLCK);
    return mergeOutcome(Status::Merged);
}

}  // namespace korvane::platform
