#include "model/cloud/CloudFiles.h"

#include "model/cloud/OnlineFiles.h"

#include "model/scan/Fmt.h"
#include "model/scan/PersonalFiles.h"

#include <QStorageInfo>
#include <mutex>

namespace korvane {

namespace {

// Files of connected cloud drives and cloud mounts are online-only (such
// mounts fetch contents on demand); nothing is ever fetched here.
class LeastCloudBackend : public CloudFiles::Backend {
public:
    bool isOnlineOnly(const QString& path) override { return OnlineFiles::onCloudDrive(path); }
    int64_t freeHere() override
    {
        const QStorageInfo info(PersonalFiles::home());
        return info.isValid() ? std::max<int64_t>(0, info.bytesAvailable()) : 0;
    }
    void download(const QString&) override {}
    void cancelDownloads() override {}
};

std::mutex& cloudBackendLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<CloudFiles::Backend>& cloudBackendSlot()
{
    static std::shared_ptr<CloudFiles::Backend> backend = std::make_shared<LeastCloudBackend>();
    return backend;
}

std::shared_ptr<CloudFiles::Backend> cloudBackend()
{
    std::lock_guard<std::mutex> hold(cloudBackendLock());
    return cloudBackendSlot();
}

}  // namespace

QString CloudFiles::Failure::description() const
{
    if (m_kind == Kind::NoRoom)
        return QStringLiteral("This computer needs ") + Fmt::bytes(m_needed)
               + QStringLiteral(" free to download and work on it.");
    return QStringLiteral(
        "It couldn't be downloaded. Check that you're online and the cloud drive's app is running and signed in.");
}

std::shared_ptr<CloudFiles::Backend> CloudFiles::install(std::shared_ptr<Backend> backend)
{
    std::lock_guard<std::mutex> hold(cloudBackendLock());
    std::shared_ptr<Backend> old = cloudBackendSlot();
    cloudBackendSlot() = backend ? std::move(backend) : std::make_shared<LeastCloudBackend>();
    return old;
}

bool CloudFiles::isOnlineOnly(const QString& path)
{
    return cloudBackend()->isOnlineOnly(path);
}

int64_t CloudFiles::freeHere()
{
    return cloudBackend()->freeHere();
}

void CloudFiles::download(const QString& path)
{
    cloudBackend()->download(path);
}

void CloudFiles::cancelDownloads()
{
    cloudBackend()->cancelDownloads();
}

bool CloudFiles::removeDownload(const QString& path)
{
    return cloudBackend()->removeDownload(path);
}

}  // namespace korvane
