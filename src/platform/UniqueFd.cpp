/*
 * Closes a held descriptor when another replaces it, and reads an open file's size with fstat.
 */
#include "platform/UniqueFd.h"

#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

void UniqueFd::reset(int fd)
{
    // Resetting to the descriptor already held must not close it, or m_fd would name a closed one.
    if (m_fd >= 0 && m_fd != fd)
        ::close(m_fd);
    m_fd = fd;
}

int64_t lengthOfOpenFile(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

}  // namespace korvane::platform
