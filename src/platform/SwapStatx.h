#pragma once
// The look at a file that an in-place swap (clone merge, compression) takes
// before it starts and again just before the exchange: one statx without
// following a final link, and the comparisons made on it. Used only inside
// src/platform (it brings the system header along).
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>

#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif

namespace korvane::platform {

// statx of `name` below `dirFd` (or of `dirFd` itself with AT_EMPTY_PATH in
// `flags`), never following a final link nor mounting anything.
inline bool swapStatx(int dirFd, const char* name, int flags, struct statx& sx)
{
    return ::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_ATIME
                       | STATX_UID | STATX_GID | STATX_MNT_ID,
                   &sx)
           == 0;
}

// The mount the entry is on: the mount id where the kernel gives one, else
// the device.
inline uint64_t swapMountOf(const struct statx& sx)
{
    if (sx.stx_mask & STATX_MNT_ID)
        return sx.stx_mnt_id;
    return (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
}

// The same file, unchanged: same inode on the same device, same length and
// modification time to the nanosecond.
inline bool swapSameFile(const struct statx& a, const struct statx& b)
{
    return a.stx_ino == b.stx_ino && a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor
           && a.stx_size == b.stx_size && a.stx_mtime.tv_sec == b.stx_mtime.tv_sec
           && a.stx_mtime.tv_nsec == b.stx_mtime.tv_nsec;
}

}  // namespace korvane::platform
