#pragma once
// Deleting for good, relative to folder descriptors and never following a
// symbolic link: a link is removed as itself, never what it points to, and
// the item is reached by the no-follow walk (NoFollowWalk.h), so a folder on
// its way swapped for a link deletes nothing (ELOOP). Plain C++ (no Qt) so
// it can also run in a forked child that dropped privileges.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::platform {

struct RemoveOutcome {
    bool ok = false;         // everything was removed and nothing is left at the path
    int error = 0;           // errno of the first failure
    std::string failedPath;  // the entry that failed first
};

// Removes a file, link or whole folder tree. `beforeEach` (optional) is
// called once per entry before it is removed, the item itself included.
// Goes on past failures so as much as possible is removed.
RemoveOutcome removeTree(const std::string& path, const std::function<void()>& beforeEach = {});

// Gives the owner read, write and search rights on the item and every folder
// below it (files keep their modes; nothing is opened up to others), so a
// second removeTree can empty folders that were read-only. Never follows links.
void grantOwnerOnFolders(const std::string& path);

// Whether anything (a link included) exists at the path.
bool existsNoFollow(const std::string& path);

// The entry names of the folder open at `dirFd`, as bytes ("." and ".."
// left out). The descriptor stays open and keeps its position.
std::vector<std::string> listNames(int dirFd);

// The entry names of the folder at `path`, reached by the no-follow walk
// (a link in its place, or on the way, is not listed through). Nothing when
// it can't be opened; *error then gets the reason (ENOENT: nothing there).
std::optional<std::vector<std::string>> listFolderNoFollow(const std::string& path, int* error = nullptr);

// Removes the one entry at `path` that is not a folder (a link as itself,
// never its target), reached by the no-follow walk. False, with *error set,
// when it could not (ENOENT: nothing there; EISDIR: a folder is there).
bool removeEntryNoFollow(const std::string& path, int* error = nullptr);

}  // namespace korvane::platform
