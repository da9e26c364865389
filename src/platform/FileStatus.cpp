#include "platform/FileStatus.h"

#include "platform/NoFollowWalk.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace korvane::platform {

std::optional<NodeMode> modeNoFollow(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    return NodeMode{S_ISDIR(st.st_mode), unsigned(st.st_mode & 07777), S_ISLNK(st.st_mode)};
}

bool vanishedNoFollow(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) != 0 && errno == ENOENT;
}

bool remakeFolder(const QByteArray& path, std::optional<unsigned> permissions)
{
    // Made inside its parent reached without following a link, so a folder
    // swapped for a link since the item was emptied cannot send it elsewhere.
    const HeldParent parent = openParentNoFollow(path.toStdString());
    if (!parent.ok())
        return false;
    if (::mkdirat(parent.fd(), parent.name().c_str(), 0700) != 0)
        return false;
    if (permissions) {
        const int fd = ::openat(parent.fd(), parent.name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, *permissions);
            ::close(fd);
        }
    }
    return true;
}

bool writableByUser(const QByteArray& path)
{
    return ::access(path.constData(), W_OK) == 0;
}

bool removeEmptyFolder(const QByteArray& path, int* error)
{
    const HeldParent parent = openParentNoFollow(path.toStdString());
    int code = parent.error();
    if (parent.ok()) {
        // AT_REMOVEDIR removes only an empty folder; a link there is ENOTDIR.
        if (unlinkat(parent.fd(), parent.name().c_str(), AT_REMOVEDIR) == 0)
            return true;
        code = errno;
    }
    if (error)
        *error = code;
    return false;
}

namespace {
std::function<bool(const QByteArray&)>& mayMoveAnswer()
{
    static std::function<bool(const QByteArray&)> answer;
    return answer;
}
}  // namespace

void setMayMoveEntryForTesting(std::function<bool(const QByteArray&)> answer)
{
    mayMoveAnswer() = std::move(answer);
}

bool mayMoveEntry(const QByteArray& path)
{
    if (mayMoveAnswer())
        return mayMoveAnswer()(path);
    const HeldParent parent = openParentNoFollow(path.toStdString());
    if (!parent.ok())
        return false;
    struct stat folder {};
    struct stat entry {};
    if (::fstat(parent.fd(), &folder) != 0
        || ::fstatat(parent.fd(), parent.name().c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // Removing a name from a folder takes write and search rights on it.
    if (::faccessat(parent.fd(), ".", W_OK | X_OK, 0) != 0)
        return false;
    const uid_t me = ::geteuid();
    return !(folder.st_mode & S_ISVTX) || me == 0 || folder.st_uid == me || entry.st_uid == me;
}

}  // namespace korvane::platform
