/*
 * Opens the file once and takes both pieces through that descriptor, so the type check and the
 * reads concern the same file even if the name is given to another meanwhile.
 */
#include "platform/FileProbe.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {
QByteArray probeReadUpTo(int fd, qint64 count)
{
    QByteArray out(count, Qt::Uninitialized);
    qint64 got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, out.data() + got, size_t(count - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};  // a read error counts as no bytes
        if (n == 0)
            break;
        got += n;
    }
    // The buffer starts uninitialized, so whatever a short file left unfilled must be cut off.
    out.truncate(got);
    return out;
}
}  // namespace

std::optional<QByteArray> readHeadAndTail(const QString& path, qint64 head, qint64 tailAbove, qint64 tail)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = probeReadUpTo(fd, head);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // The pieces may overlap: with head 100, tailAbove 150 and tail 80, a 160-byte file gives
    // bytes 0 to 99, then 80 to 159, 180 in all.
    if (end > tailAbove && ::lseek(fd, end - off_t(tail), SEEK_SET) >= 0)
        bytes += probeReadUpTo(fd, tail);
    ::close(fd);
    return bytes;
}

}  // namespace korvane::platform
