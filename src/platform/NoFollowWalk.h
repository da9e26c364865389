#pragma once
// The no-follow walk: how Korvane reaches a person's file to change it.
//
// Every move or deletion of a file the person (or a scan) chose starts here.
// The path is the item's exact bytes (FileNode::pathBytes(), a Trash
// record's decoded bytes), never text that was decoded and re-encoded, so a
// name that is not valid UTF-8 reaches that file and no other. The folders
// on the way are opened from the file system root with
// RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS (or one openat(O_NOFOLLOW)
// per component where openat2 is missing), so a folder swapped for a
// symbolic link stops the walk instead of leading it elsewhere; the item is
// then acted on by name relative to the held parent folder. Scan roots and
// Trash folders are real paths (resolved once, when chosen), so no link is
// legitimately on the way. When the scan recorded the item's device and
// inode, the item found must be that same one.
//
// Plain C++ (no Qt), so it can also run in a forked child that dropped
// privileges. Thread-safe.
#include <cstdint>
#include <string>

namespace korvane::platform {

// Device and inode number of an item as a scan saw it; unknown when inode is 0.
struct ItemIdentity {
    uint64_t device = 0;  // st_dev; 0 when only the inode is known
    uint64_t inode = 0;
    bool known() const { return inode != 0; }
};

// Opens an absolute path (all of it, the last component included) without
// following any symbolic link on the way. `flags` are open flags (O_CLOEXEC
// is added). Paths with "." or ".." components are refused (EINVAL).
// Returns -1 with errno set.
int openNoFollow(const std::string& absolutePath, int flags);

// The folder holding an item, held open, and the item's name in it.
class HeldParent {
public:
    HeldParent() = default;
    ~HeldParent();
    HeldParent(HeldParent&& other) noexcept;
    HeldParent& operator=(HeldParent&& other) noexcept;
    HeldParent(const HeldParent&) = delete;
    HeldParent& operator=(const HeldParent&) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& name() const { return m_name; }
    int error() const { return m_error; }

private:
    friend HeldParent openParentNoFollow(const std::string& absolutePath);
    int m_fd = -1;
    std::string m_name;
    int m_error = 0;
};

// Walks to the folder holding `absolutePath` (see above). The item itself is
// not opened. Fails (error() set) for "/" and for relative paths.
HeldParent openParentNoFollow(const std::string& absolutePath);
// The folder holding `absolutePath` and the item's name in it, trailing
// slashes aside; false (EINVAL) for "/", a relative path, or a last
// component "." or "..": the checks openParentNoFollow makes.
bool splitParentPath(const std::string& absolutePath, std::string& parent, std::string& name);

// Whether the entry `name` in the folder `dirFd` (not following a final
// link) is the item `expected` names. An unknown identity only asks that
// something is there. *error gets ENOENT when nothing is there and ESTALE
// when another item took its place.
bool isSameItem(int dirFd, const std::string& name, const ItemIdentity& expected, int* error = nullptr);

}  // namespace korvane::platform
