/*
 * Answers questions about disk use and age with paths reached through the no-follow walk and
 * entries looked up relative to a held descriptor. Listing and the deep age search share the same
 * helpers: one reads all names of a folder, another stats each name without following it. The deep
 * search keeps its running newest time, item count and stop flags in one object across all levels,
 * so a limit met deep down ends the whole search.
 */
#include "platform/FolderAges.h"

#include "platform/NoFollowWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace korvane::platform {

namespace {
int64_t agesMillis(const struct statx_timestamp& t)
{
    // Whole milliseconds, the rest cut off: 5 s and 7,900,000 ns give 5007.
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

bool agesStat(int dirFd, const char* name, struct statx& sx)
{
    // Success doesn't mean every time asked for was filled in, so callers test stx_mask before
    // using one.
    return ::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MTIME | STATX_BTIME | STATX_INO,
                   &sx) == 0;
}

// The names in an open folder (without "." and ".."); the descriptor is taken over.
std::optional<std::vector<std::string>> agesNames(int fd)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// State of one search, shared by all its levels: maxItems bounds the whole tree, not each folder.
struct AgesWalk {
    int64_t newest;
    int64_t cutoff;
    int maxItems;
    int count = 0;
    bool tooMany = false;
    bool reached = false;

    void walk(int dirFd)
    {
        // The helper closes the descriptor it is given, so it gets a duplicate; dirFd is still
        // needed for the lookups below and stays the caller's to close.
        const auto names = agesNames(::dup(dirFd));
        if (!names)
            return;  // errors are ignored, as the walk of a folder it cannot read
        for (const std::string& name : *names) {
            // Counted before the stat, so unreadable items use up the limit too. With maxItems 3,
            // the fourth name ends the search.
            if (++count > maxItems) {
                tooMany = true;
                return;
            }
            struct statx sx {};
            if (!agesStat(dirFd, name.c_str(), sx))
                continue;
            if (sx.stx_mask & STATX_MTIME) {
                const int64_t m = agesMillis(sx.stx_mtime);
                if (m > newest)
                    newest = m;
                // Tested even when this item isn't newer, so a starting time already at the cutoff
                // ends the search at the first dated item.
                if (newest >= cutoff) {
                    reached = true;
                    return;
                }
            }
            if (S_ISDIR(sx.stx_mode)) {
                const int child = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    continue;
                walk(child);
                ::close(child);
                // A stop inside the child must end this level too, or the search would go on with
                // its siblings.
                if (tooMany || reached)
                    return;
            }
        }
    }
};
}  // namespace

std::optional<PathKind> pathKind(const QByteArray& path)
{
    // The root has no parent folder to look it up in, so it is answered directly.
    if (path == "/")
        return PathKind{true, false};
    HeldParent parent = openParentNoFollow(path.toStdString());
    if (!parent.ok())
        return std::nullopt;
    struct stat st {};
    if (::fstatat(parent.fd(), parent.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return PathKind{S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)};
}

std::optional<int64_t> regularFileAllocated(const QByteArray& path)
{
    HeldParent parent = openParentNoFollow(path.toStdString());
    if (!parent.ok())
        return std::nullopt;
    struct stat st {};
    if (::fstatat(parent.fd(), parent.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Room taken, not length: a sparse file of 1 MiB with 8 blocks gives 4096.
    return int64_t(st.st_blocks) * 512;
}

std::vector<std::optional<int64_t>> regularFilesAllocated(const std::vector<QByteArray>& paths)
{
    std::vector<std::optional<int64_t>> out(paths.size());
    // By folder, keeping the paths' order within one.
    std::vector<size_t> order;
    std::vector<std::pair<QByteArray, QByteArray>> split(paths.size());  // folder, name
    for (size_t i = 0; i < paths.size(); ++i) {
        const qsizetype slash = paths[i].lastIndexOf('/');
        const QByteArray name = slash < 0 ? QByteArray() : paths[i].mid(slash + 1);
        // A name directly under the root, such as "/a", has its slash at 0 and would leave an
        // empty folder part.
        if (slash <= 0 || name.isEmpty() || name == "." || name == "..") {
            out[i] = regularFileAllocated(paths[i]);  // the one-path walk answers these odd ones
            continue;
        }
        split[i] = {paths[i].left(slash), name};
        order.push_back(i);
    }
    // Only indices are sorted, so answers still land in the caller's order: /b/x, /a/y, /b/z gives
    // the order 1, 0, 2 and the groups {1} and {0, 2}.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return split[a].first < split[b].first; });
    for (size_t at = 0; at < order.size();) {
        size_t end = at + 1;
        while (end < order.size() && split[order[end]].first == split[order[at]].first)
            ++end;
        // The folder as the one-path walk reaches it, held for its group.
        const HeldParent parent = openParentNoFollow(paths[order[at]].toStdString());
        // When the folder can't be reached, its whole group keeps the empty answers it started
        // with.
        for (size_t k = at; parent.ok() && k < end; ++k) {
            const size_t i = order[k];
            struct stat st {};
            if (::fstatat(parent.fd(), split[i].second.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                out[i] = int64_t(st.st_blocks) * 512;
        }
        at = end;
    }
    return out;
}

std::optional<QList<AgedEntry>> listAgedEntries(const QByteArray& folder)
{
    const int fd = openNoFollow(folder.toStdString(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return std::nullopt;
    const auto names = agesNames(::dup(fd));
    if (!names) {
        ::close(fd);
        return std::nullopt;
    }
    QList<AgedEntry> entries;
    for (const std::string& name : *names) {
        if (name.front() == '.')
            continue;
        AgedEntry e;
        e.name = QByteArray::fromStdString(name);
        struct statx sx {};
        // An entry that can't be read is still listed, with its name only: not a directory, device
        // and inode 0, no times.
        if (agesStat(fd, name.c_str(), sx)) {
            e.isDirectory = S_ISDIR(sx.stx_mode);
            e.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
            e.inode = sx.stx_ino;
            if (sx.stx_mask & STATX_MTIME)
                e.modified = agesMillis(sx.stx_mtime);
            if (sx.stx_mask & STATX_BTIME)
                e.born = agesMillis(sx.stx_btime);
        }
        entries.append(e);
    }
    ::close(fd);
    return entries;
}

std::optional<int64_t> newestBeneath(const QByteArray& folder, const QByteArray& name, int64_t newest,
                                     int64_t cutoff, int maxItems)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    AgesWalk w{newest, cutoff, maxItems};
    const int fd = openNoFollow(path.toStdString(), O_RDONLY | O_DIRECTORY);
    // A folder that can't be opened gives the starting time back; an empty answer is kept for too
    // many items. The folder's own modification time isn't looked at, only those of what lies in
    // it.
    if (fd < 0)
        return newest;
    w.walk(fd);
    ::close(fd);
    if (w.tooMany)
        return std::nullopt;
    return w.newest;
}

}  // namespace korvane::platform
