#include "platform/FileLock.h"

#include "platform/CheckedRead.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvane::platform {

FileLock::FileLock(const QString& recordPath)
{
    if (recordPath.isEmpty())
        return;
    // O_NONBLOCK for the open only: a FIFO at the name must not hang us.
    const QByteArray path = QFile::encodeName(recordPath + QStringLiteral(".lock"));
    m_fd = keepIfRegular(::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (m_fd < 0)
        return;
    int r;
    do
        r = ::flock(m_fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // closing the last descriptor releases the lock
}

}  // namespace korvane::platform
