/*
 * Reads whole files up to a size cap, checking the open descriptor rather than the path, so the
 * file that was checked is the one that is read. Each reader opens with kCheckedOpenFlags, turns
 * an open error into a status through checkedOpenFailed() and passes the descriptor to
 * checkedReadOpened(), which closes it on each way out. readOwnCheckedFile() checks owner and
 * write bits in between. keepIfRegular() applies the file-kind test to a descriptor its caller
 * goes on using, and moveAsideUnreadable() renames a file out of the way.
 */
#include "platform/CheckedRead.h"

#include "platform/NoReplaceMove.h"

#include <QDate>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

CheckedRead checkedRefusal(CheckedRead::Status status, const QString& error)
{
    CheckedRead r;
    r.status = status;
    r.error = error;
    return r;
}

QString checkedShownName(const QByteArray& name) { return QFile::decodeName(name); }

// Reads the already opened `fd` (closing it) under the rules in the header.
CheckedRead checkedReadOpened(int fd, const QString& shown, qint64 maxBytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        return checkedRefusal(CheckedRead::Status::Unreadable,
                           QStringLiteral("The file %1 could not be checked: %2").arg(shown, QString::fromLocal8Bit(std::strerror(err))));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return checkedRefusal(CheckedRead::Status::NotRegular, QStringLiteral("%1 is not a regular file.").arg(shown));
    }
    // A negative cap counts as 0, which lets only an empty file through.
    const qint64 cap = maxBytes < 0 ? 0 : maxBytes;
    if (st.st_size > cap) {
        ::close(fd);
        return checkedRefusal(CheckedRead::Status::TooLarge, QStringLiteral("The file %1 is larger than expected.").arg(shown));
    }
    // The file may grow between fstat and read: read at most cap+1 bytes so
    // that growth is seen rather than trusted.
    QByteArray data;
    // The spare byte lets the end of the file show without growing the buffer. For 100 bytes under
    // a cap of 1000 the buffer is 101: one read gets 100, the next asks for 1 and gets 0.
    data.resize(qsizetype(st.st_size < cap ? st.st_size : cap) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size()) {
            if (qint64(got) > cap)
                break;
            // Reached only while got is at most cap, so the new size is larger and read() is never
            // asked for 0 bytes, which would look like the end. A full buffer of 101 under a cap
            // of 1000 grows to min(1001, 4298) = 1001.
            data.resize(qsizetype(qMin<qint64>(cap + 1, qint64(data.size()) * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return checkedRefusal(CheckedRead::Status::Unreadable,
                               QStringLiteral("The file %1 could not be read: %2").arg(shown, QString::fromLocal8Bit(std::strerror(err))));
        }
        if (n == 0)
            break;
        // A read may return less than asked for, so the loop goes on until 0 or a full buffer past
        // the cap.
        got += n;
    }
    ::close(fd);
    // A file of exactly cap bytes is accepted; got can reach cap + 1 at most.
    if (qint64(got) > cap)
        return checkedRefusal(CheckedRead::Status::TooLarge, QStringLiteral("The file %1 is larger than expected.").arg(shown));
    // Drops the spare byte, and the rest of the buffer if the file shrank after fstat.
    data.truncate(got);
    CheckedRead r;
    r.status = CheckedRead::Status::Ok;
    r.data = std::move(data);
    return r;
}

CheckedRead checkedOpenFailed(int err, const QString& shown)
{
    // ENOTDIR means a parent in the path is not a folder, so no such file can exist.
    if (err == ENOENT || err == ENOTDIR)
        return checkedRefusal(CheckedRead::Status::Missing, QStringLiteral("The file %1 does not exist.").arg(shown));
    if (err == ELOOP)  // O_NOFOLLOW met a link
        return checkedRefusal(CheckedRead::Status::NotRegular, QStringLiteral("%1 is a link, not a regular file.").arg(shown));
    return checkedRefusal(CheckedRead::Status::Unreadable,
                       QStringLiteral("The file %1 could not be opened: %2").arg(shown, QString::fromLocal8Bit(std::strerror(err))));
}

// O_NOFOLLOW covers only the last path component. O_CLOEXEC keeps the descriptor out of programs
// started meanwhile, and O_NOCTTY keeps a terminal device from becoming the controlling one.
constexpr int kCheckedOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

}  // namespace

CheckedRead readCheckedFile(const QString& path, qint64 maxBytes)
{
    if (path.isEmpty())
        return checkedRefusal(CheckedRead::Status::Missing, QStringLiteral("No file was named."));
    // O_NONBLOCK: a pipe put in the file's place must not wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), kCheckedOpenFlags);
    if (fd < 0)
        return checkedOpenFailed(errno, path);
    return checkedReadOpened(fd, path, maxBytes);
}

namespace {
std::optional<unsigned>& ownAccountOverride()
{
    static std::optional<unsigned> uid;
    return uid;
}
}  // namespace

void setOwnAccountForTests(std::optional<unsigned> uid)
{
    ownAccountOverride() = uid;
}

CheckedRead readOwnCheckedFile(const QString& path, qint64 maxBytes)
{
    if (path.isEmpty())
        return checkedRefusal(CheckedRead::Status::Missing, QStringLiteral("No file was named."));
    const int fd = ::open(QFile::encodeName(path).constData(), kCheckedOpenFlags);
    if (fd < 0)
        return checkedOpenFailed(errno, path);
    // Owner and mode of the very file that is then read.
    struct stat st {};
    const unsigned me = ownAccountOverride().value_or(unsigned(::geteuid()));
    // A failed fstat or another kind of file falls through, and checkedReadOpened() refuses it
    // with its own sentence. Modes 0600 and 0644 pass; 0664 and 0646 are refused.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid != me || (st.st_mode & (S_IWGRP | S_IWOTH)))) {
        ::close(fd);
        return checkedRefusal(CheckedRead::Status::Unreadable,
                              st.st_uid != me
                                  ? QStringLiteral("The file %1 belongs to another account, so it was not read.").arg(path)
                                  : QStringLiteral("The file %1 can be changed by other accounts, so it was not read.").arg(path));
    }
    return checkedReadOpened(fd, path, maxBytes);
}

int keepIfRegular(int fd)
{
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close(), which could change it. A failed fstat is reported the same way.
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

CheckedRead readCheckedFileAt(int dirFd, const QByteArray& name, qint64 maxBytes)
{
    const QString shown = checkedShownName(name);
    // A slash or ".." would lead out of the folder, and a NUL byte would cut the name short for
    // openat().
    if (name.isEmpty() || name.contains('/') || name.contains('\0') || name == "." || name == "..")
        return checkedRefusal(CheckedRead::Status::Unreadable, QStringLiteral("The name %1 is not a file name.").arg(shown));
    // Opens by the exact bytes; the decoded name serves only the messages.
    const int fd = ::openat(dirFd, name.constData(), kCheckedOpenFlags);
    if (fd < 0)
        return checkedOpenFailed(errno, shown);
    return checkedReadOpened(fd, shown, maxBytes);
}

bool moveAsideUnreadable(const QString& path)
{
    if (!existsNoFollow(path))
        return true;
    const QString base = path + QStringLiteral(".unreadable-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The names tried are base, then base-2, base-3 and so on to base-999. When all are taken the
    // file stays where it is and the result is false.
    for (int n = 1; n <= 999; ++n) {
        const QString target = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        // Never over an earlier copy; the entry itself (a link, a pipe) is
        // moved, never what it points at.
        const MoveResult moved = moveNoReplace(path, target);
        if (moved.ok)
            return true;
        // The file may have vanished meanwhile, which is as good as moved; a fresh look decides.
        if (moved.errorCode == ENOENT)
            return !existsNoFollow(path);
        if (moved.errorCode != EEXIST)
            return false;  // a read-only folder and the like
    }
    return false;
}

}  // namespace korvane::platform
