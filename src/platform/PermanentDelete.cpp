/*
 * Deletes a file, link or whole folder tree, and can first give the owner full access to the
 * folders in it. removeTree() opens the parent, empties a folder depth first and then removes the
 * folder itself; failures don't stop the walk, and the first is reported. Below the starting path,
 * entries are reached by name from an open parent descriptor, and links are not followed.
 * grantOwnerOnFolders() is a separate step that removeTree() doesn't call.
 */
#include "platform/PermanentDelete.h"

#include "platform/NoFollowWalk.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane::platform {

namespace {
struct Walk {
    const std::function<void()>& beforeEach;
    RemoveOutcome& out;
    void fail(const std::string& path, int code)
    {
        // The first failure is kept because it is nearest the cause: a child that can't be removed
        // is recorded before its parents fail as not empty.
        if (out.error == 0) {
            out.error = code;
            out.failedPath = path;
        }
    }
};

}  // namespace

std::vector<std::string> listNames(int dirfd)
{
    std::vector<std::string> names;
    // closedir() closes the descriptor it was given, so a duplicate keeps the caller's open. Both
    // share one read position, so pass a freshly opened folder, as the callers here do.
    const int dup = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0)
        return names;
    DIR* d = fdopendir(dup);
    if (!d) {
        close(dup);
        return names;
    }
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

namespace {

// Empties the folder open at `fd`; `path` only names entries in failures.
void emptyFolder(int fd, const std::string& path, Walk& w)
{
    // The names are collected in full first, so removing entries can't disturb the directory
    // reading.
    for (const std::string& name : listNames(fd)) {
        const std::string child = path + "/" + name;
        struct stat st {};
        // A link to a folder is seen as a link here, so it goes to the plain unlink below and its
        // target is left alone.
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished since the listing is no failure, as it was to be removed
            // anyway.
            if (errno != ENOENT)
                w.fail(child, errno);
            continue;
        }
        if (w.beforeEach)
            w.beforeEach();
        if (S_ISDIR(st.st_mode)) {
            // If the folder was swapped for a link after the check above, O_NOFOLLOW makes this
            // open fail instead of entering the target.
            const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                emptyFolder(sub, child, w);
                close(sub);
            } else {
                w.fail(child, errno);
            }
            if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                w.fail(child, errno);
        } else if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            w.fail(child, errno);
        }
    }
}

// Only folders are changed: removing a file depends on the mode of the folder holding it, not on
// the file's own.
void grantBelow(int fd)
{
    for (const std::string& name : listNames(fd)) {
        struct stat st {};
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // Take hold of the folder itself (not a link that replaced it) and
        // change its mode through that hold, so nothing is followed.
        const int pathFd = openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (pathFd < 0)
            continue;
        char proc[64];
        // fchmod() doesn't accept an O_PATH descriptor, so the mode is changed through its /proc
        // entry.
        snprintf(proc, sizeof proc, "/proc/self/fd/%d", pathFd);
        struct stat held {};
        // The mask strips the file type bits and keeps the rest, so 0555 becomes 0755. Folders
        // that already have all three owner bits are left untouched.
        if (fstat(pathFd, &held) == 0 && (held.st_mode & S_IRWXU) != S_IRWXU)
            chmod(proc, (held.st_mode & 07777) | S_IRWXU);
        // An O_PATH descriptor can't be listed, so the folder is opened again through it. This
        // comes after chmod because it needs the read permission just granted.
        const int sub = openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(pathFd);
        if (sub >= 0) {
            grantBelow(sub);
            close(sub);
        }
    }
}
}  // namespace

bool existsNoFollow(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

RemoveOutcome removeTree(const std::string& path, const std::function<void()>& beforeEach)
{
    RemoveOutcome out;
    Walk w{beforeEach, out};
    const HeldParent parent = openParentNoFollow(path);
    struct stat st {};
    if (!parent.ok() || fstatat(parent.fd(), parent.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        out.error = parent.ok() ? errno : parent.error();
        out.failedPath = path;
        out.ok = false;
        return out;
    }
    const char* name = parent.name().c_str();
    if (beforeEach)
        beforeEach();
    if (S_ISDIR(st.st_mode)) {
        const int fd = openat(parent.fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            emptyFolder(fd, path, w);
            close(fd);
        } else {
            w.fail(path, errno);
        }
        if (unlinkat(parent.fd(), name, AT_REMOVEDIR) != 0)
            w.fail(path, errno);
    } else if (unlinkat(parent.fd(), name, 0) != 0) {
        w.fail(path, errno);
    }
    struct stat after {};
    // Success needs both no recorded error and nothing left under the name. If every step
    // succeeded yet an entry is there, EEXIST is reported.
    out.ok = out.error == 0 && fstatat(parent.fd(), name, &after, AT_SYMLINK_NOFOLLOW) != 0;
    if (!out.ok && out.error == 0) {
        out.error = EEXIST;
        out.failedPath = path;
    }
    return out;
}

void grantOwnerOnFolders(const std::string& path)
{
    // O_PATH needs no permission on the folder itself, so even one with mode 0000 can be held and
    // then opened up.
    const int pathFd = openNoFollow(path, O_PATH | O_DIRECTORY);
    if (pathFd < 0)
        return;  // a file or a link: nothing to open up
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", pathFd);
    struct stat held {};
    if (fstat(pathFd, &held) == 0 && (held.st_mode & S_IRWXU) != S_IRWXU)
        chmod(proc, (held.st_mode & 07777) | S_IRWXU);
    const int fd = openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(pathFd);
    if (fd >= 0) {
        grantBelow(fd);
        close(fd);
    }
}

std::optional<std::vector<std::string>> listFolderNoFollow(const std::string& path, int* error)
{
    const UniqueFd fd(openNoFollow(path, O_RDONLY | O_DIRECTORY));
    // A folder that can't be opened gives nullopt, which callers can tell from the empty list of
    // an empty folder.
    if (!fd.ok()) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return listNames(fd.get());
}

bool removeEntryNoFollow(const std::string& path, int* error)
{
    const HeldParent parent = openParentNoFollow(path);
    int code = parent.ok() ? 0 : parent.error();
    // Flags of 0 remove files and links but refuse a folder, even an empty one.
    if (code == 0 && unlinkat(parent.fd(), parent.name().c_str(), 0) != 0)
        code = errno;  // EISDIR for a folder
    if (code != 0 && error)
        *error = code;
    return code == 0;
}

}  // namespace korvane::platform
