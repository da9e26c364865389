/*
 * Passes calls on to the one installed backend, which sits in a slot guarded by a mutex. Each
 * forwarding call copies the shared pointer through cloudBackend() and runs after the lock is
 * released, so a blocking download holds up neither install() nor cancelDownloads(). The copy also
 * keeps a replaced backend alive until the calls running on it return.
 */
#include "model/cloud/CloudFiles.h"

#include "model/cloud/ClientCloudFiles.h"

#include "model/scan/Fmt.h"

#include <mutex>

namespace korvane {

namespace {

std::mutex& cloudBackendLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out a reference to the slot itself, so callers must hold cloudBackendLock() while they use
// it. The default backend is built on first use.
std::shared_ptr<CloudFiles::Backend>& cloudBackendSlot()
{
    static std::shared_ptr<CloudFiles::Backend> backend = std::make_shared<ClientCloudFiles>();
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

// Downloads already running stay on the old backend; a later cancelDownloads() reaches only the
// new one.
std::shared_ptr<CloudFiles::Backend> CloudFiles::install(std::shared_ptr<Backend> backend)
{
    std::lock_guard<std::mutex> hold(cloudBackendLock());
    std::shared_ptr<Backend> old = cloudBackendSlot();
    cloudBackendSlot() = backend ? std::move(backend) : std::make_shared<ClientCloudFiles>();
    return old;
}

bool CloudFiles::isOnlineOnly(const QString& path)
{
    return cloudBackend()->isOnlineOnly(path);
}

// The fallback for backends without a cheaper way to answer many paths at once.
QList<bool> CloudFiles::Backend::areOnlineOnly(const QStringList& paths)
{
    QList<bool> out;
    out.reserve(paths.size());
    for (const QString& p : paths)
        out.append(isOnlineOnly(p));
    return out;
}

QList<bool> CloudFiles::areOnlineOnly(const QStringList& paths)
{
    return cloudBackend()->areOnlineOnly(paths);
}

bool CloudFiles::isMarkedOnlineOnly(const QString& path)
{
    return cloudBackend()->isMarkedOnlineOnly(path);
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

QString CloudFiles::readablePath(const QString& path)
{
    return cloudBackend()->readablePath(path);
}

std::optional<bool> CloudFiles::uploadState(const QString& path)
{
    return cloudBackend()->uploadState(path);
}

bool CloudFiles::removeDownload(const QString& path)
{
    // Freeing a copy the cloud doesn't have yet would lose the only one.
    const std::shared_ptr<Backend> backend = cloudBackend();
    // Only a definite "not uploaded" stops here; when the upload state is unknown, the backend
    // decides. Both calls use the same pointer, so an install() in between can't split them over
    // two backends.
    if (backend->uploadState(path) == std::optional<bool>(false))
        return false;
    return backend->removeDownload(path);
}

QString CloudFiles::keepsEveryFile(const QString& service)
{
    return service + QStringLiteral(" keeps every synced file on this computer; it has no online-only files.");
}

}  // namespace korvane
