/*
 * Walks a folder tree depth first, handing regular files to the caller's callback as it meets
 * them. The root is opened without following links, then each level reads its own descriptor and
 * opens sub-folders relative to it. A false from the callback travels back up through the return
 * values and ends every level.
 */
#include "platform/FileWalk.h"

#include "platform/NoFollowWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

// Returns false when the walk was ended.
bool walkFolder(int fd, const QByteArray& path, const std::function<bool(const QByteArray&)>& enter,
                const std::function<bool(const QByteArray&)>& want,
                const std::function<bool(const WalkedFile&)>& found, int depth)
{
    // On success the stream owns the descriptor and closedir closes it; on failure it is closed by
    // hand, and true lets the siblings carry on.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return true;
    }
    bool going = true;
    while (going) {
        const dirent* e = ::readdir(dir);
        if (!e)
            break;
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray childPath = path.endsWith('/') ? path + name : path + '/' + name;
        // Some file systems give no entry type. Such an entry is tried as a folder first, and when
        // it can't be opened as one it falls through to the file check below.
        const bool maybeDir = e->d_type == DT_DIR || e->d_type == DT_UNKNOWN;
        const bool maybeFile = e->d_type == DT_REG || e->d_type == DT_UNKNOWN;
        if (maybeDir && depth < 256 && enter(name)) {
            const int child = ::openat(::dirfd(dir), name.constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (child >= 0) {
                going = walkFolder(child, childPath, enter, want, found, depth + 1);
                continue;
            }
        }
        if (!maybeFile || !want(name))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        going = found({childPath, int64_t(st.st_size)});
    }
    ::closedir(dir);
    return going;
}

}  // namespace

void walkRegularFiles(const QByteArray& root, const std::function<bool(const QByteArray& name)>& enter,
                      const std::function<bool(const QByteArray& name)>& want,
                      const std::function<bool(const WalkedFile& file)>& found)
{
    const int fd = openNoFollow(root.toStdString(), O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (fd < 0)
        return;
    walkFolder(fd, root, enter, want, found, 0);
}

}  // namespace korvane::platform
