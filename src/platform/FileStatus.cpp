#include "platform/FileStatus.h"

#include <cerrno>
#include <sys/stat.h>

namespace korvane::platform {

std::optional<NodeMode> modeNoFollow(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    return NodeMode{S_ISDIR(st.st_mode), unsigned(st.st_mode & 07777)};
}

bool vanishedNoFollow(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) != 0 && errno == ENOENT;
}

bool remakeFolder(const QByteArray& path, std::optional<unsigned> permissions)
{
    if (::mkdir(path.constData(), 0700) != 0)
        return false;
    if (permissions)
        ::chmod(path.constData(), *permissions);
    return true;
}

}  // namespace korvane::platform
