/*
 * Opens absolute paths without following symbolic links, and splits an item's path so that callers
 * can act on its name inside a held parent folder. openNoFollow checks the path, cuts it when it
 * is too long for one call, and hands each piece to openPiece, which asks openat2 or, where the
 * kernel lacks it, walks component by component. openParentNoFollow builds on that, and isSameItem
 * compares what now lies under a name with what was recorded. The walks report failure through
 * errno, so they save it before closing a descriptor.
 */
#include "platform/NoFollowWalk.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace korvane::platform {

namespace {

// Only whole components count: "/a/../b" is caught, while "/a/..b" and "/a/.hidden" pass.
bool hasDotComponent(const std::string& path)
{
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const size_t len = end - pos;
        if ((len == 1 && path[pos] == '.') || (len == 2 && path[pos] == '.' && path[pos + 1] == '.'))
            return true;
        pos = end + 1;
    }
    return false;
}

// One openat2 call with links refused anywhere in `piece`; -1/ENOSYS where
// the kernel lacks it.
int openat2NoLinks(int base, const std::string& piece, int flags)
{
    open_how how{};
    how.flags = uint64_t(flags | O_CLOEXEC);
    // With these the kernel checks every component and fails with ELOOP at a link; O_NOFOLLOW
    // would cover only the last one.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(syscall(SYS_openat2, base, piece.c_str(), &how, sizeof how));
}

// The same one component at a time, each opened with O_NOFOLLOW.
int componentWalk(int base, const std::string& piece, int flags)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < piece.size()) {
        size_t end = piece.find('/', pos);
        if (end == std::string::npos)
            end = piece.size();
        if (end > pos)
            parts.emplace_back(piece.substr(pos, end - pos));
        pos = end + 1;
    }
    int cur = base;
    if (!piece.empty() && piece[0] == '/')
        cur = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    // AT_FDCWD is negative too and would end here with a relative piece. openNoFollow passes it
    // only with the first piece, which starts with "/" and so gets a real descriptor above.
    if (cur < 0)
        return -1;
    // A piece such as "/" has no component to walk, so the folder itself is opened again with the
    // caller's flags.
    if (parts.empty()) {
        if (cur == base)
            return ::openat(base, ".", flags | O_CLOEXEC);
        const int fd = ::openat(cur, ".", flags | O_CLOEXEC);
        const int saved = errno;
        ::close(cur);
        errno = saved;
        return fd;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        // Folders on the way are opened with O_PATH, which needs no read permission on them; only
        // the last component gets the caller's flags.
        const int next = ::openat(cur, parts[i].c_str(),
                                  last ? (flags | O_NOFOLLOW | O_CLOEXEC) : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int saved = errno;
        // The base belongs to the caller and stays open. The descriptors opened here are closed as
        // soon as the next step has been tried, whether it worked or not.
        if (cur != base)
            ::close(cur);
        if (next < 0) {
            errno = saved;
            return -1;
        }
        cur = next;
    }
    return cur;
}

int openPiece(int base, const std::string& piece, int flags)
{
    // Remembers for the whole process that openat2 is missing. Relaxed order is enough: a thread
    // that sees the old value only makes one more failing call.
    static std::atomic<bool> noOpenat2{false};
    if (!noOpenat2.load(std::memory_order_relaxed)) {
        const int fd = openat2NoLinks(base, piece, flags);
        // Only ENOSYS leads to the fallback. Any other error, such as ELOOP for a link, is the
        // answer and must not be tried again another way.
        if (fd >= 0 || errno != ENOSYS)
            return fd;
        noOpenat2.store(true, std::memory_order_relaxed);
    }
    return componentWalk(base, piece, flags);
}

}  // namespace

int openNoFollow(const std::string& path, int flags)
{
    if (path.empty() || path[0] != '/' || hasDotComponent(path)) {
        errno = EINVAL;
        return -1;
    }
    if (path.size() < PATH_MAX - 1)
        return openPiece(AT_FDCWD, path, flags);
    // Too long for one call: walk it in pieces that each fit, cut at "/".
    size_t pos = 0;
    int base = AT_FDCWD;
    while (pos < path.size()) {
        size_t end = path.size();
        if (end - pos >= PATH_MAX - 1) {
            // The last slash that keeps the piece within PATH_MAX - 2 bytes, 4094 on Linux. If
            // there is none past the start, a single component is too long to be passed at all.
            end = path.rfind('/', pos + PATH_MAX - 2);
            if (end == std::string::npos || end <= pos) {
                if (base != AT_FDCWD)
                    ::close(base);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        const std::string piece = end > pos ? path.substr(pos, end - pos) : std::string(1, '/');
        const bool lastPiece = end >= path.size();
        // Pieces before the last serve only as the base for the next one, so they need no more
        // than O_PATH.
        const int fd = openPiece(base, piece, lastPiece ? flags : (O_PATH | O_DIRECTORY));
        const int saved = errno;
        if (base != AT_FDCWD)
            ::close(base);
        if (fd < 0) {
            errno = saved;
            return -1;
        }
        if (lastPiece)
            return fd;
        base = fd;
        pos = end + 1;
    }
    return base;
}

HeldParent::~HeldParent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

HeldParent::HeldParent(HeldParent&& other) noexcept
    : m_fd(other.m_fd), m_name(std::move(other.m_name)), m_error(other.m_error)
{
    // The descriptor has one owner; without this both destructors would close it, and the second
    // close could hit a number already reused.
    other.m_fd = -1;
}

HeldParent& HeldParent::operator=(HeldParent&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_name = std::move(other.m_name);
        m_error = other.m_error;
        other.m_fd = -1;
    }
    return *this;
}

// "/a/b//" gives "/a" and "b"; "/a" gives "/" and "a". Only the last component is checked for dots
// here, as openNoFollow refuses them further up. `name` may have been changed even when the result
// is false.
bool splitParentPath(const std::string& absolutePath, std::string& parent, std::string& name)
{
    std::string path = absolutePath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos || path.size() == 1)
        return false;
    name = path.substr(slash + 1);
    if (name == "." || name == "..")
        return false;
    parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    return true;
}

HeldParent openParentNoFollow(const std::string& rawPath)
{
    HeldParent out;
    std::string parent;
    if (!splitParentPath(rawPath, parent, out.m_name)) {
        out.m_error = EINVAL;
        return out;
    }
    out.m_fd = openNoFollow(parent, O_RDONLY | O_DIRECTORY);
    if (out.m_fd < 0)
        out.m_error = errno;
    return out;
}

bool isSameItem(int dirFd, const std::string& name, const ItemIdentity& expected, int* error)
{
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    if (!expected.known())
        return true;
    // A recorded device of 0 means only the inode is known, so the inode alone decides.
    const bool same = uint64_t(st.st_ino) == expected.inode &&
                      (expected.device == 0 || uint64_t(st.st_dev) == expected.device);
    if (!same && error)
        *error = ESTALE;
    return same;
}

}  // namespace korvane::platform
