#include "platform/AppendJournal.h"

#include "platform/FileSwap.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korvane::platform {

AppendJournal::~AppendJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

AppendJournal::AppendJournal(AppendJournal&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_pid(other.m_pid), m_end(std::exchange(other.m_end, -1)),
      m_path(std::move(other.m_path))
{
}

AppendJournal& AppendJournal::operator=(AppendJournal&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_pid = other.m_pid;
        m_path = std::move(other.m_path);
        m_end = std::exchange(other.m_end, -1);
    }
    return *this;
}

AppendJournal AppendJournal::create(const QString& path)
{
    AppendJournal j;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return j;
    lockNewWorkingCopy(fd);
    j.m_fd = fd;
    j.m_pid = int(::getpid());
    j.m_path = path;
    j.m_end = 0;
    return j;
}

bool AppendJournal::madeHere() const
{
    return m_fd >= 0 && m_pid == int(::getpid());
}

bool AppendJournal::cutBack(long length)
{
    // The append failed whether or not the cut takes: always false.
    m_end = length >= 0 && ::ftruncate(m_fd, length) == 0 ? length : -1;
    return false;
}

bool AppendJournal::append(const QByteArray& bytes, bool durable)
{
    if (m_fd < 0)
        return false;
    // Where this write starts: a write cut short (a full disk) is cut back
    // to it, so the file never ends in a torn line and holds only what
    // reached it whole.
    const off_t start = m_end >= 0 ? off_t(m_end) : ::lseek(m_fd, 0, SEEK_END);
    const char* p = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return cutBack(start);
        p += n;
        left -= size_t(n);
    }
    m_end = start >= 0 ? long(start) + long(bytes.size()) : -1;
    return !durable || ::fdatasync(m_fd) == 0 || cutBack(start);
}

bool AppendJournal::clear()
{
    if (m_fd < 0)
        return false;
    const bool cleared = ::ftruncate(m_fd, 0) == 0;
    m_end = cleared ? 0 : -1;
    return cleared;
}

void AppendJournal::remove()
{
    if (m_fd < 0)
        return;
    // Only the file this descriptor made: something put at the name since
    // stays.
    struct stat mine {};
    struct stat named {};
    const QByteArray name = QFile::encodeName(m_path);
    if (::fstat(m_fd, &mine) == 0 && ::lstat(name.constData(), &named) == 0 && mine.st_dev == named.st_dev
        && mine.st_ino == named.st_ino)
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace korvane::platform
