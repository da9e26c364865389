#pragma once
// FFmpeg's containers on our own file descriptors (for the media module
// only; nothing outside src/platform/media/ includes this). Media files are
// the person's or handed to us, so:
//  - an input is opened without following a final link, must be a regular
//    file, and FFmpeg reads it through an I/O context on that descriptor;
//    only the given demuxers are accepted and every nested open (playlists,
//    external references) is refused, so a playlist renamed .mov opens nothing;
//  - an output is created exclusively (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600)
//    and written through an I/O context on its descriptor.
// Thread: any; each object belongs to one thread at a time.
#include <QByteArray>
#include <QString>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvane::platform::media {

// FFmpeg's description of an error code.
QString errorText(int code);

class InputFile {
public:
    ~InputFile();
    // `demuxers` is FFmpeg's comma-separated whitelist ("mov" or "wav,aiff").
    // Nothing (with a sentence in *error) when the file cannot be opened,
    // is not a regular file, or is not of those kinds.
    static std::unique_ptr<InputFile> open(const QByteArray& path, const char* demuxers, QString* error = nullptr);
    AVFormatContext* ctx() const { return m_ctx; }
    // Seconds, from the container; 0 when unknown.
    double durationSeconds() const;

private:
    InputFile() = default;
    int m_fd = -1;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_ctx = nullptr;
};

class OutputFile {
public:
    ~OutputFile();
    // Creates `path` exclusively for FFmpeg's muxer `muxer` ("mp4", "ipod",
    // "mov", "wav", "aiff"). Nothing (with a sentence) when the place is
    // taken or cannot be written.
    static std::unique_ptr<OutputFile> create(const QByteArray& path, const char* muxer, QString* error = nullptr);
    AVFormatContext* ctx() const { return m_ctx; }
    // Flushes what FFmpeg buffered and makes the file durable (fsync).
    bool flushAndSync();

private:
    OutputFile() = default;
    int m_fd = -1;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_ctx = nullptr;
};

}  // namespace korvane::platform::media
