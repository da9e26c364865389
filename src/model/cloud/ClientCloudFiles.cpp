#include "model/cloud/ClientCloudFiles.h"

#include "model/cloud/OnlineFiles.h"
#include "model/scan/PersonalFiles.h"
#include "platform/ArchiveMove.h"
#include "platform/CloudClients.h"
#include "platform/DirReader.h"
#include "platform/FileStatus.h"
#include "platform/MountTable.h"
#include "platform/VolumeSource.h"

#include <QFile>
#include <condition_variable>
#include <thread>

namespace korvane {

struct ClientCloudFiles::Pending {
    std::mutex m;
    std::condition_variable cv;
    bool cancelled = false;
    bool done = false;
    bool ok = false;
};

namespace {

const QLatin1String kPlaceholderSuffix(platform::kNextcloudPlaceholderSuffix.data(),
                                       qsizetype(platform::kNextcloudPlaceholderSuffix.size()));

std::optional<platform::CloudRoot> cloudRootOf(const QString& path)
{
    std::optional<platform::CloudRoot> best;
    for (const platform::CloudRoot& r : platform::CloudClients::lastDiscovery()) {
        const bool inside = path.startsWith(r.path + QLatin1Char('/'));
        if (inside && (!best || r.path.size() > best->path.size()))
            best = r;
    }
    return best;
}

platform::PathStat cloudStatNoFollow(const QString& path)
{
    return platform::statPath(QFile::encodeName(path).toStdString());
}

// A Nextcloud virtual file: "<name>.nextcloud" of exactly one byte.
bool isNextcloudPlaceholder(const QString& path)
{
    if (!path.endsWith(kPlaceholderSuffix))
        return false;
    const platform::PathStat st = cloudStatNoFollow(path);
    return st.ok && st.regular && st.length == 1;
}

QString withoutPlaceholderSuffix(const QString& path)
{
    return path.left(path.size() - kPlaceholderSuffix.size());
}

// The placeholder that marks `path` as not here: the path itself when it is
// one, else "<path>.nextcloud" when the client put one instead of the file
// (it freed the copy since the file was listed) or beside it (it is freeing
// or fetching it right now). None for a file that is simply here.
std::optional<QString> nextcloudMarkerOf(const QString& path)
{
    if (isNextcloudPlaceholder(path))
        return path;
    const QString beside = path + kPlaceholderSuffix;
    if (isNextcloudPlaceholder(beside))
        return beside;
    return std::nullopt;
}

}  // namespace

ClientCloudFiles::ClientCloudFiles(Timing timing) : m_timing(timing) {}

std::chrono::milliseconds ClientCloudFiles::allowance(int64_t size, const Timing& timing)
{
    const int64_t perSecond = std::max<int64_t>(1, timing.bytesPerSecond);
    return timing.base + std::chrono::milliseconds(std::max<int64_t>(0, size) * 1000 / perSecond);
}

bool ClientCloudFiles::isOnlineOnly(const QString& path)
{
    return areOnlineOnly({path}).value(0);
}

QList<bool> ClientCloudFiles::areOnlineOnly(const QStringList& paths)
{
    // Read and parsed once, and only when a path lies outside every cloud
    // folder: a table read per file made a few thousand files cost a
    // noticeable pause on the window's thread.
    std::optional<QList<platform::MountEntry>> mounts;
    QList<bool> out;
    out.reserve(paths.size());
    for (const QString& path : paths) {
        const auto root = cloudRootOf(path);
        if (root) {
            // A FUSE client's every read goes to the remote.
            out.append(root->fuse || (root->placeholders && nextcloudMarkerOf(path).has_value()));
            continue;
        }
        if (!mounts)
            mounts = platform::parseMountInfo(platform::VolumeSource().mountInfo());
        out.append(OnlineFiles::onCloudMount(path, *mounts));
    }
    return out;
}

bool ClientCloudFiles::isMarkedOnlineOnly(const QString& path)
{
    // Only Nextcloud's virtual files mark a file that is not here. A file on
    // a FUSE mount is just a file (the mount fetches it whenever it is read),
    // and the other clients keep every synced file here.
    const auto root = cloudRootOf(path);
    return root && root->placeholders && nextcloudMarkerOf(path).has_value();
}

int64_t ClientCloudFiles::freeHere()
{
    return platform::availableBytes(QFile::encodeName(PersonalFiles::home())).value_or(0);
}

void ClientCloudFiles::download(const QString& path)
{
    const auto root = cloudRootOf(path);
    if (!root || !(root->fuse || root->placeholders))
        return;  // these clients keep every synced file here
    platform::PathStat st;
    // Nextcloud: the placeholder, whether the path names it or the file it stands for.
    std::optional<QString> marker;
    if (root->fuse) {
        // A missing path is no download: the caller's own open reports it.
        const auto mode = platform::modeNoFollow(QFile::encodeName(path));
        if (!mode || mode->isDirectory || mode->isLink)
            return;
        st = cloudStatNoFollow(path);
    } else {
        marker = nextcloudMarkerOf(path);
        if (!marker)
            return;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + allowance(root->fuse ? st.length : 0, m_timing);

    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_running.push_back(pending);
    }
    const std::shared_ptr<platform::CloudClients> clients = platform::CloudClients::current();
    bool ok = false;
    if (root->fuse) {
        {
            std::lock_guard<std::mutex> hold(pending->m);
            if (!pending->cancelled) {
                std::thread([pending, clients, path] {
                    const bool read = clients->readOneByte(path);
                    std::lock_guard<std::mutex> done(pending->m);
                    pending->done = true;
                    pending->ok = read;
                    pending->cv.notify_all();
                }).detach();
            }
        }
        std::unique_lock<std::mutex> wait(pending->m);
        pending->cv.wait_until(wait, deadline, [&] { return pending->done || pending->cancelled; });
        ok = pending->done && pending->ok;
    } else {
        const QString real = withoutPlaceholderSuffix(*marker);
        bool cancelledEarly;
        {
            std::lock_guard<std::mutex> hold(pending->m);
            cancelledEarly = pending->cancelled;
        }
        const bool asked =
            !cancelledEarly
            && clients->askNextcloud("MAKE_AVAILABLE_LOCALLY:" + marker->toUtf8(), QByteArray(), m_timing.socketWaitMs)
                   .has_value();
        std::unique_lock<std::mutex> wait(pending->m);
        while (asked && !pending->cancelled) {
            wait.unlock();
            ok = cloudStatNoFollow(real).ok && !cloudStatNoFollow(*marker).ok;
            wait.lock();
            if (ok)
                break;
            const auto next = std::min(deadline, std::chrono::steady_clock::now() + m_timing.poll);
            if (pending->cv.wait_until(wait, next, [&] { return pending->cancelled; }) || next >= deadline)
                break;
        }
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::erase(m_running, pending);
    }
    if (!ok)
        throw CloudFiles::Failure::notDownloaded();
}

void ClientCloudFiles::cancelDownloads()
{
    std::vector<std::shared_ptr<Pending>> running;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        running = m_running;
    }
    for (const auto& p : running) {
        std::lock_guard<std::mutex> hold(p->m);
        p->cancelled = true;
        p->cv.notify_all();
    }
}

int ClientCloudFiles::runningCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return int(m_running.size());
}

QString ClientCloudFiles::readablePath(const QString& path)
{
    const auto root = cloudRootOf(path);
    if (root && root->placeholders && path.endsWith(kPlaceholderSuffix))
        return withoutPlaceholderSuffix(path);
    return path;
}

std::optional<bool> ClientCloudFiles::uploadState(const QString& path)
{
    const auto root = cloudRootOf(path);
    if (!root || root->client != platform::CloudRoot::Client::Nextcloud)
        return std::nullopt;
    const auto answer = platform::CloudClients::current()->askNextcloud("RETRIEVE_FILE_STATUS:" + path.toUtf8(),
                                                                       "STATUS:", m_timing.socketWaitMs);
    if (!answer)
        return std::nullopt;
    if (answer->startsWith("STATUS:OK"))
        return true;
    if (answer->startsWith("STATUS:SYNC") || answer->startsWith("STATUS:NEW"))
        return false;
    return std::nullopt;
}

bool ClientCloudFiles::removeDownload(const QString& path)
{
    const auto root = cloudRootOf(path);
    if (!root)
        return false;
    if (root->fuse)
        return true;  // nothing of it is stored here
    if (!root->placeholders)
        return false;
    if (nextcloudMarkerOf(path))
        return true;  // freed already
    return platform::CloudClients::current()
        ->askNextcloud("MAKE_ONLINE_ONLY:" + path.toUtf8(), QByteArray(), m_timing.socketWaitMs)
        .has_value();
}

}  // namespace korvane
