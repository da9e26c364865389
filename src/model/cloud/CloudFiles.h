#pragma once
// Online-only files of cloud drives, the one interface every area uses for
// them: whether a file's contents are only in the cloud, the path to read once
// it is here, its upload state, freeing its local copy, the room left on the
// home volume, downloading a file on demand and cancelling running downloads.
// Static calls to one installed backend: the cloud clients' one
// (ClientCloudFiles) unless a test installs a fake.
// Any thread: download() blocks its caller; cancelDownloads() returns at once.
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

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
        virtual bool isMarkedOnlineOnly(const QString& path) { return isOnlineOnly(path); }
        // isOnlineOnly of each path, in their order.
        virtual QList<bool> areOnlineOnly(const QStringList& paths);
        virtual int64_t freeHere() = 0;
        // Blocks until the file is local; throws Failure::notDownloaded().
        virtual void download(const QString& path) = 0;
        virtual void cancelDownloads() = 0;
        virtual QString readablePath(const QString& path) { return path; }
        virtual std::optional<bool> uploadState(const QString&) { return std::nullopt; }
        // Sends a downloaded file back to the cloud (online-only again);
        // true when it did. Backends that can't say no.
        virtual bool removeDownload(const QString&) { return false; }
    };

    // Replaces the backend (nullptr puts the least one back); returns the old one.
    static std::shared_ptr<Backend> install(std::shared_ptr<Backend> backend);

    // True when the file's contents are only in the cloud (its entry exists
    // but holds no data here; every file of a FUSE cloud mount, which reads
    // from the remote).
    static bool isOnlineOnly(const QString& path);
    // isOnlineOnly of many files, in their order, for the cost of a few: the
    // mount table is read once for them all.
    static QList<bool> areOnlineOnly(const QStringList& paths);
    // True when the file's client marks it as not here: a Nextcloud
    // placeholder "<name>.nextcloud" stands instead of it (or beside it).
    // The question to ask of a file listed earlier: has its client freed it
    // since? Never for a file on a FUSE mount (a file there is just a file)
    // nor for the clients that keep every synced file here.
    static bool isMarkedOnlineOnly(const QString& path);
    // Bytes available on the home folder's volume; 0 when unknown.
    static int64_t freeHere();
    // Makes an online-only file local; blocks until it is, the download
    // failed, ran out of time or was cancelled (then throws notDownloaded).
    static void download(const QString& path);
    static void cancelDownloads();
    // The path that holds the file's bytes once downloaded (a Nextcloud
    // placeholder's real file); the path itself for every other file.
    static QString readablePath(const QString& path);
    // Whether the cloud has the file's latest contents; none when the client
    // cannot tell.
    static std::optional<bool> uploadState(const QString& path);
    // Frees the file's local copy and keeps it in the cloud; false when its
    // client says it is not uploaded yet (nothing is asked then), can't
    // (see keepsEveryFile) or isn't reachable.
    static bool removeDownload(const QString& path);
    // Why a client that keeps every synced file here can't free a local copy.
    static QString keepsEveryFile(const QString& service);
};

}  // namespace korvane
