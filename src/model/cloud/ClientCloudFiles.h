#pragma once
// CloudFiles over the cloud clients of this desktop. A FUSE client (rclone,
// pCloud, GNOME) fetches a file when it is read, so a download reads one byte
// on a worker thread; Nextcloud with virtual files is asked over its socket
// (a file it freed is the placeholder "<name>.nextcloud", known under either
// name); the other clients keep every synced file here and have nothing to
// fetch.
// A kernel read can't be interrupted: at a cancel or the deadline download()
// throws at once and the worker ends whenever its read returns.
#include "model/cloud/CloudFiles.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace korvane {

namespace platform {
struct CloudRoot;
}

struct CloudDownloadTiming {
    std::chrono::milliseconds base{120'000};  // every download's allowance
    int64_t bytesPerSecond = 250'000;        // plus one second per this many bytes
    std::chrono::milliseconds poll{200};      // how often a Nextcloud download looks for the file
    int socketWaitMs = 3000;                  // how long the Nextcloud client may take to answer
};

class ClientCloudFiles : public CloudFiles::Backend {
public:
    using Timing = CloudDownloadTiming;
    ClientCloudFiles() = default;
    explicit ClientCloudFiles(Timing timing);

    // The time a download of a file of `size` bytes may take.
    static std::chrono::milliseconds allowance(int64_t size, const Timing& timing);

    bool isOnlineOnly(const QString& path) override;
    QList<bool> areOnlineOnly(const QStringList& paths) override;
    bool isMarkedOnlineOnly(const QString& path) override;
    int64_t freeHere() override;
    void download(const QString& path) override;
    void cancelDownloads() override;
    QString readablePath(const QString& path) override;
    std::optional<bool> uploadState(const QString& path) override;
    bool removeDownload(const QString& path) override;

    // Downloads in progress (for tests).
    int runningCount() const;

    struct Pending;

private:
    Timing m_timing{};
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Pending>> m_running;
};

}  // namespace korvane
