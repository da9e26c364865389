#include "platform/LogTrim.h"

#include "platform/CheckedRead.h"
#include "platform/NoFollowWalk.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {
const TrimIO& realTrimIO()
{
    static const TrimIO io{
        [](int fd, void* buf, size_t count, off_t offset) { return ::pread(fd, buf, count, offset); },
        [](int fd, const void* buf, size_t count, off_t offset) { return ::pwrite(fd, buf, count, offset); },
        [](int fd, off_t length) { return ::ftruncate(fd, length); },
        [](int fd, off_t from, off_t to, size_t count) {
            loff_t in = from, out = to;
            return ::copy_file_range(fd, &in, fd, &out, count, 0);
        },
    };
    return io;
}

// The whole range or false (a short write counts as failed; EINTR retried).
bool writeAllAt(const TrimIO& io, int fd, const char* data, int64_t count, int64_t offset)
{
    while (count > 0) {
        const ssize_t n = io.pwrite(fd, data, size_t(count), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= n;
        offset += n;
    }
    return true;
}

// Where the kept bytes [start, start + keep) begin their first whole line:
// after their first line feed, unless that is their last byte (then 0).
// Reads only up to that line feed. Nothing on a failed read.
std::optional<int64_t> firstLineStart(const TrimIO& io, int fd, int64_t start, int64_t keep);

bool readAllAt(const TrimIO& io, int fd, char* data, int64_t count, int64_t offset)
{
    while (count > 0) {
        const ssize_t n = io.pread(fd, data, size_t(count), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;  // failed, or the file shrank under us
        data += n;
        count -= n;
        offset += n;
    }
    return true;
}
std::optional<int64_t> firstLineStart(const TrimIO& io, int fd, int64_t start, int64_t keep)
{
    constexpr int64_t kChunk = 64 * 1024;
    QByteArray chunk(qsizetype(std::min(kChunk, keep)), Qt::Uninitialized);
    for (int64_t at = 0; at < keep; at += kChunk) {
        const int64_t n = std::min(kChunk, keep - at);
        if (!readAllAt(io, fd, chunk.data(), n, start + at))
            return std::nullopt;
        const void* lf = std::memchr(chunk.constData(), '\n', size_t(n));
        if (lf) {
            const int64_t index = at + (static_cast<const char*>(lf) - chunk.constData());
            return index < keep - 1 ? index + 1 : 0;
        }
    }
    return 0;
}

// The tail copied from `from` to `to` (ranges apart), inside the kernel
// where it can; what it leaves is copied through memory. False on failure.
bool copyApart(const TrimIO& io, int fd, int64_t from, int64_t to, int64_t count)
{
    while (count > 0) {
        const ssize_t n = io.copyRange(fd, off_t(from), off_t(to), size_t(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // not offered here (another file system, an old kernel): the rest by hand
        from += n;
        to += n;
        count -= n;
    }
    constexpr int64_t kChunk = 1024 * 1024;
    QByteArray buffer;
    while (count > 0) {
        const int64_t n = std::min(kChunk, count);
        buffer.resize(qsizetype(n));
        if (!readAllAt(io, fd, buffer.data(), n, from) || !writeAllAt(io, fd, buffer.constData(), n, to))
            return false;
        from += n;
        to += n;
        count -= n;
    }
    return true;
}
}  // namespace

int64_t trimFile(const QByteArray& path, int64_t limit, const QByteArray& note, const TrimIO* custom)
{
    const TrimIO& io = custom ? *custom : realTrimIO();
    // O_NONBLOCK so a pipe put in the file's place cannot hang the pass;
    // keepIfRegular refuses anything but a regular file.
    UniqueFd fd(keepIfRegular(openNoFollow(path.toStdString(), O_RDWR | O_NONBLOCK)));
    if (fd.get() < 0)
        return 0;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    const int64_t allocated = int64_t(st.st_blocks) * 512;
    if (allocated <= limit)
        return 0;

    const int64_t size = st.st_size;
    const int64_t keep = std::min<int64_t>(size, kTrimKeepBytes);
    const int64_t noteLength = note.size();
    if (io.copyRange && keep > 0) {
        const std::optional<int64_t> lineStart = firstLineStart(io, fd.get(), size - keep, keep);
        if (!lineStart)
            return 0;
        const int64_t tailLength = keep - *lineStart;
        const int64_t tailStart = size - keep + *lineStart;
        if (noteLength + tailLength <= tailStart) {
            // The tail's new place lies wholly before it: the note and the
            // copy touch no kept byte, whatever order they finish in.
            if (!writeAllAt(io, fd.get(), note.constData(), noteLength, 0)
                || !copyApart(io, fd.get(), tailStart, noteLength, tailLength))
                return 0;
            const int64_t newLength = noteLength + tailLength;
            if (io.truncate(fd.get(), off_t(newLength)) != 0)
                return 0;
            return allocated - tailLength;
        }
    }
    QByteArray kept(qsizetype(keep), Qt::Uninitialized);
    if (!readAllAt(io, fd.get(), kept.data(), keep, size - keep))
        return 0;

    if (keep == 0) {
        // Nothing to keep: the blocks go with the cut.
        return io.truncate(fd.get(), 0) == 0 ? allocated : 0;
    }
    int64_t tailOffset = 0;  // within `kept`
    const qsizetype lf = kept.indexOf('\n');
    if (lf >= 0 && lf < kept.size() - 1)
        tailOffset = lf + 1;
    const int64_t tailLength = keep - tailOffset;
    const int64_t tailStart = size - keep + tailOffset;  // in the file
    const char* tail = kept.constData() + tailOffset;

    if (tailStart >= noteLength) {
        // Everything moves toward the start (or stays): front to back, the
        // byte overwritten is always one already copied.
        if (!writeAllAt(io, fd.get(), note.constData(), noteLength, 0)
            || !writeAllAt(io, fd.get(), tail, tailLength, noteLength))
            return 0;
    } else {
        // The tail moves toward the end by `shift`: back to front, never more
        // than `shift` bytes at once, then the note over what was copied.
        const int64_t shift = noteLength - tailStart;
        int64_t end = tailLength;
        while (end > 0) {
            const int64_t begin = std::max<int64_t>(0, end - shift);
            if (!writeAllAt(io, fd.get(), tail + begin, end - begin, noteLength + begin))
                return 0;
            end = begin;
        }
        if (!writeAllAt(io, fd.get(), note.constData(), noteLength, 0))
            return 0;
    }
    const int64_t newLength = noteLength + tailLength;
    if (newLength < size && io.truncate(fd.get(), off_t(newLength)) != 0)
        return 0;
    return allocated - tailLength;
}

}  // namespace korvane::platform
