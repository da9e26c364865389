/*
 * Lets FFmpeg read and write media through descriptors opened here rather than through paths.
 * InputFile and OutputFile each own a descriptor, an AVIOContext whose callbacks work on it, and a
 * format context that uses that AVIOContext. The factories fill these in that order and return
 * nothing on failure, leaving the destructor to release whatever was already set. For an output,
 * the muxer's trailer has to be written before flushAndSync, which then pushes the buffered bytes
 * to disk.
 */
#include "platform/media/MediaIO.h"

#include "platform/FileSwap.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace korvane::platform::media {

namespace {
constexpr int kMediaIoBuffer = 1 << 16;

// Returns what one read delivers, which may be less than size. End of file must be reported as
// AVERROR_EOF, because FFmpeg does not take 0 to mean the end.
int mediaRead(void* opaque, uint8_t* buf, int size)
{
    const int fd = *static_cast<int*>(opaque);
    for (;;) {
        const ssize_t n = ::read(fd, buf, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return AVERROR(errno);
        return n == 0 ? AVERROR_EOF : int(n);
    }
}

int mediaWrite(void* opaque, uint8_t* buf, int size)
{
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    // A write can be short, so the rest is retried: if 40000 of 65536 bytes go out, the next call
    // offers 25536.
    while (done < size) {
        const ssize_t n = ::write(fd, buf + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return AVERROR(errno);
        done += int(n);
    }
    return size;
}

int64_t mediaSeek(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    // AVSEEK_SIZE is a question about the file's length, so the position must not move.
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and lseek would not understand it, so it is masked off.
    const off_t r = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return r < 0 ? AVERROR(errno) : int64_t(r);
}

// Nested opens (a playlist's segments, a movie's external references) are
// never allowed: only the one descriptor we opened is read.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// FFmpeg writes its complaints to stderr; ours are returned as sentences.
void quietMediaLog()
{
    // A static local's initializer runs once even when several threads arrive together.
    static const bool once = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)once;
}

QString mediaSystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
}  // namespace

QString errorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// The format context goes first because it still refers to m_io. With custom I/O FFmpeg leaves pb
// to its owner, so it is freed here, and the buffer is taken from m_io because FFmpeg may have
// replaced the one originally allocated.
InputFile::~InputFile()
{
    if (m_ctx)
        avformat_close_input(&m_ctx);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<InputFile> InputFile::open(const QByteArray& path, const char* demuxers, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<InputFile>();
    };
    quietMediaLog();
    std::unique_ptr<InputFile> in(new InputFile);
    // O_NONBLOCK: a pipe put in the file's place must not hang the open.
    in->m_fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in->m_fd < 0)
        return fail(mediaSystemError(errno));
    struct stat st {};
    // Checking the open descriptor rather than the path means the file tested is the very one that
    // will be read.
    if (::fstat(in->m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(QStringLiteral("It isn't a regular file"));
    auto* buffer = static_cast<uint8_t*>(av_malloc(kMediaIoBuffer));
    // The callbacks keep a pointer to m_fd itself; it stays valid because the object lives on the
    // heap and does not move with its unique_ptr.
    in->m_io = buffer ? avio_alloc_context(buffer, kMediaIoBuffer, 0, &in->m_fd, mediaRead, nullptr, mediaSeek)
                      : nullptr;
    if (!in->m_io) {
        av_free(buffer);
        return fail(errorText(AVERROR(ENOMEM)));
    }
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx)
        return fail(errorText(AVERROR(ENOMEM)));
    ctx->pb = in->m_io;
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    ctx->io_open = refuseNestedOpen;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "format_whitelist", demuxers, 0);
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const int rc = avformat_open_input(&ctx, nullptr, nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0)  // avformat_open_input frees the context on failure
        return fail(errorText(rc));
    // Stored only after a successful open, so the destructor never sees a context FFmpeg has
    // already freed. If the stream scan below fails, the destructor closes it.
    in->m_ctx = ctx;
    const int info = avformat_find_stream_info(ctx, nullptr);
    if (info < 0)
        return fail(errorText(info));
    return in;
}

double InputFile::durationSeconds() const
{
    if (!m_ctx || m_ctx->duration == AV_NOPTS_VALUE || m_ctx->duration <= 0)
        return 0;
    // The container's duration is in microseconds: 2500000 gives 2.5 seconds.
    return double(m_ctx->duration) / AV_TIME_BASE;
}

// Frees without writing a trailer, so an abandoned output stays incomplete on disk; the file
// itself is not removed here.
OutputFile::~OutputFile()
{
    if (m_ctx)
        avformat_free_context(m_ctx);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<OutputFile> OutputFile::create(const QByteArray& path, const char* muxer, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<OutputFile>();
    };
    quietMediaLog();
    std::unique_ptr<OutputFile> out(new OutputFile);
    out->m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out->m_fd < 0)
        return fail(mediaSystemError(errno));
    lockNewWorkingCopy(out->m_fd);  // a sweep of leftovers leaves it alone while it is written
    auto* buffer = static_cast<uint8_t*>(av_malloc(kMediaIoBuffer));
    out->m_io = buffer ? avio_alloc_context(buffer, kMediaIoBuffer, 1, &out->m_fd, mediaRead, mediaWrite, mediaSeek)
                       : nullptr;
    if (!out->m_io) {
        av_free(buffer);
        return fail(errorText(AVERROR(ENOMEM)));
    }
    const int rc = avformat_alloc_output_context2(&out->m_ctx, nullptr, muxer, nullptr);
    if (rc < 0 || !out->m_ctx)
        return fail(errorText(rc));
    out->m_ctx->pb = out->m_io;
    out->m_ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    out->m_ctx->io_open = refuseNestedOpen;
    return out;
}

bool OutputFile::flushAndSync()
{
    if (m_io)
        avio_flush(m_io);
    // avio_flush returns nothing, so a failed write shows up in m_io->error; that is checked
    // before fsync.
    return m_io && !m_io->error && ::fsync(m_fd) == 0;
}

}  // namespace korvane::platform::media
