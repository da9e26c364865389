#pragma once
// Cutting a file that keeps growing (a log) down to its newest part, in
// place: the file keeps its identity, owner, permissions and attributes.
//
// Never through a link: the file is reached by the no-follow walk and must
// be a regular file. The kept tail is read first; the note and the tail are
// then written over the file's start and only afterwards is the file cut to
// their length. No byte of the tail is overwritten before its copy is in
// place (when the tail starts within the note's length the tail is written
// back to front, in steps no longer than that shift), so a process killed
// midway leaves every kept byte in the file. When the tail's new place
// doesn't overlap its old one (a log many times its limit) it is copied
// once, inside the kernel, after only the bytes up to its first line start
// were read. A failed or short read, or a
// failed write, leaves the file uncut and frees nothing.
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <sys/types.h>

namespace korvane::platform {

// The calls a trim makes on the open file, replaceable in tests (a read
// that fails, a write cut after some bytes). Defaults: pread, pwrite,
// ftruncate, copy_file_range. Without `copyRange` the tail is always read
// into memory and written back.
struct TrimIO {
    std::function<ssize_t(int fd, void* buf, size_t count, off_t offset)> pread;
    std::function<ssize_t(int fd, const void* buf, size_t count, off_t offset)> pwrite;
    std::function<int(int fd, off_t length)> truncate;
    // Copies within the file, from `from` to `to`; the count copied or -1.
    std::function<ssize_t(int fd, off_t from, off_t to, size_t count)> copyRange = {};
};

inline constexpr int64_t kTrimKeepBytes = 5'000'000;

// When the file at `path` (exact bytes) takes more than `limit` bytes on disk
// (allocated 512-byte blocks), keeps its last 5,000,000 bytes from the first
// line start among them (all of them when they hold no line feed before
// their last byte) under `note`. Returns the allocated size less the kept
// tail's length; 0 when nothing was cut.
int64_t trimFile(const QByteArray& path, int64_t limit, const QByteArray& note, const TrimIO* io = nullptr);

}  // namespace korvane::platform
