#pragma once
// Online-only files of cloud drives: whether a file's contents are only in
// the cloud, the room left on the home volume, downloading a file on demand
// and cancelling running downloads. Static calls to one installed backend:
// the cloud-drive feature installs the real one, tests install fakes; until
// then the least backend answers (files of cloud drives and cloud mounts are
// online-only, nothing is downloaded, room = the home volume's available bytes).
// Any thread: download() blocks its caller; cancelDownloads() returns at once.
#include <QString>
#include <exception>
#include <memory>

namespace korvane {

class CloudFiles {
public:
    class Failure : public std::exception {
    public:
        enum class Kind { NoRoom, NotDownloaded };
        static Failure noRoom(int64_t needed) { return Failure(Kind::NoRoom, needed); }
        static Failure notDownloaded() { return Failure(Kind::NotDownloaded, 0); }
        Kind kind() const { return m_kind; }
        int64_t needed() const { return m_needed; }
        QString description() const;
        const char* what() const noexcept override { return "cloud download failed"; }

    private:
        Failure(Kind kind, int64_t needed) : m_kind(kind), m_needed(needed) {}
        Kind m_kind;
        int64_t m_needed;
    };

    class Backend {
    public:
        virtual ~Backend() = default;
        virtual bool isOnlineOnly(const QString& path) = 0;
        virtual int64_t freeHere() = 0;
        // Blocks until the file is local; throws Failure::notDownloaded().
        virtual void download(const QString& path) = 0;
        virtual void cancelDownloads() = 0;
        // Sends a downloaded file back to the cloud (online-only again);
        // true when it did. Backends that can't say no.
        virtual bool removeDownload(const QString& path) { return false; }
    };

    // Replaces the backend (nullptr puts the least one back); returns the old one.
    static std::shared_ptr<Backend> install(std::shared_ptr<Backend> backend);

    // True when the file's contents are only in the cloud (its entry exists
    // but holds no data here).
    static bool isOnlineOnly(const QString& path);
    // Bytes available on the home folder's volume; 0 when unknown.
    static int64_t freeHere();
    static void download(const QString& path);
    static void cancelDownloads();
    static bool removeDownload(const QString& path);
};

}  // namespace korvane
