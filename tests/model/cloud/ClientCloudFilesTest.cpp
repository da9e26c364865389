#include "model/cloud/ClientCloudFiles.h"
#include "model/cloud/CloudSync.h"

#include "support/FakeCloudClients.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace korvane;
using platform::CloudRoot;

namespace {

// A read that blocks until the test lets it go, counting who is inside.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int inside = 0;
    bool pass()
    {
        std::unique_lock<std::mutex> lock(m);
        ++inside;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
        return true;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

struct CloudFixture {
    std::shared_ptr<test::FakeCloudClients> fake = std::make_shared<test::FakeCloudClients>();
    test::InstalledCloudClients installed{fake};
    QString fuse, nextcloud, plainNextcloud, dropbox;
    CloudFixture()
    {
        const QString h = test::home();
        fuse = h + "/gdrive";
        nextcloud = h + "/Nextcloud";
        plainNextcloud = h + "/NC-plain";
        dropbox = h + "/Dropbox";
        for (const QString& d : {fuse, nextcloud, plainNextcloud, dropbox})
            QDir().mkpath(d);
        using C = CloudRoot::Client;
        fake->roots = {{C::Rclone, "Google Drive", "gdrive", fuse, true, false},
                       {C::Nextcloud, "Nextcloud", "", nextcloud, false, true},
                       {C::Nextcloud, "Nextcloud", "", plainNextcloud, false, false},
                       {C::Dropbox, "Dropbox", "", dropbox, false, false}};
        platform::CloudClients::discoverNow(h);
    }
};

bool threwNotDownloaded(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CloudFiles::Failure& e) {
        return e.kind() == CloudFiles::Failure::Kind::NotDownloaded;
    }
    return false;
}

}  // namespace

TEST(ClientCloudFiles, AllowanceGrowsWithTheSize)
{
    const ClientCloudFiles::Timing t;
    EXPECT_EQ(ClientCloudFiles::allowance(100'000'000, t), std::chrono::seconds(520));
    EXPECT_EQ(ClientCloudFiles::allowance(1'000'000'000, t), std::chrono::seconds(4120));
    EXPECT_EQ(ClientCloudFiles::allowance(0, t), std::chrono::seconds(120));
}

// Which files are online-only (reading them goes to the cloud), which ones
// their client marks as not here, what is read after a download and what a
// removal of the local copy does, per client. Nextcloud marks a freed file
// with "<name>.nextcloud" instead of it (or beside it while it frees or
// fetches it), and is asked under either name; a FUSE mount's file is fetched
// whenever it is read but never marked, so a file there is never "freed".
TEST(ClientCloudFiles, PerClientAnswers)
{
    CloudFixture f;
    test::writeFile(f.fuse + "/a.jpg", "abc");
    test::writeFile(f.nextcloud + "/p.jpg.nextcloud", "x");
    test::writeFile(f.nextcloud + "/freed.jpg.nextcloud", "x");  // freed.jpg itself is gone
    test::writeFile(f.nextcloud + "/going.jpg", "abc");
    test::writeFile(f.nextcloud + "/going.jpg.nextcloud", "x");
    test::writeFile(f.nextcloud + "/big.nextcloud", "xy");  // not a placeholder: two bytes
    test::writeFile(f.nextcloud + "/here.jpg", "abc");
    test::writeFile(f.nextcloud + "/fat.jpg", "abc");
    test::writeFile(f.nextcloud + "/fat.jpg.nextcloud", "xy");  // not a placeholder either
    test::writeFile(f.plainNextcloud + "/q.jpg.nextcloud", "x");
    test::writeFile(f.plainNextcloud + "/r.jpg.nextcloud", "x");
    test::writeFile(f.dropbox + "/d.jpg", "abc");
    QStringList sent;
    f.fake->nextcloud = [&](const QByteArray& line) {
        sent << QString::fromUtf8(line);
        return std::optional<QByteArray>(QByteArray());
    };
    ClientCloudFiles files;
    const struct {
        QString path;
        bool online;
        bool marked;
        QString readable;
        bool removed;
    } cases[] = {{f.fuse + "/a.jpg", true, false, f.fuse + "/a.jpg", true},
                 {f.nextcloud + "/p.jpg.nextcloud", true, true, f.nextcloud + "/p.jpg", true},
                 {f.nextcloud + "/freed.jpg", true, true, f.nextcloud + "/freed.jpg", true},
                 {f.nextcloud + "/going.jpg", true, true, f.nextcloud + "/going.jpg", true},
                 {f.nextcloud + "/big.nextcloud", false, false, f.nextcloud + "/big", true},
                 {f.nextcloud + "/here.jpg", false, false, f.nextcloud + "/here.jpg", true},
                 {f.nextcloud + "/fat.jpg", false, false, f.nextcloud + "/fat.jpg", true},
                 {f.plainNextcloud + "/q.jpg.nextcloud", false, false, f.plainNextcloud + "/q.jpg.nextcloud", false},
                 {f.plainNextcloud + "/r.jpg", false, false, f.plainNextcloud + "/r.jpg", false},
                 {f.dropbox + "/d.jpg", false, false, f.dropbox + "/d.jpg", false},
                 {test::home() + "/Documents/e.jpg", false, false, test::home() + "/Documents/e.jpg", false}};
    // Asked of all the paths at once (the mount table read once for those
    // outside every cloud folder), each gets its own answer, in order.
    QStringList all;
    for (const auto& c : cases)
        all.append(c.path);
    const QList<bool> together = files.areOnlineOnly(all);
    ASSERT_EQ(together.size(), all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(together.at(i), cases[i].online) << all.at(i).toStdString();
    for (const auto& c : cases) {
        EXPECT_EQ(files.isOnlineOnly(c.path), c.online) << c.path.toStdString();
        EXPECT_EQ(files.isMarkedOnlineOnly(c.path), c.marked) << c.path.toStdString();
        EXPECT_EQ(files.readablePath(c.path), c.readable) << c.path.toStdString();
        EXPECT_EQ(files.removeDownload(c.path), c.removed) << c.path.toStdString();
    }
    EXPECT_EQ(sent, (QStringList{"MAKE_ONLINE_ONLY:" + f.nextcloud + "/big.nextcloud",
                                 "MAKE_ONLINE_ONLY:" + f.nextcloud + "/here.jpg",
                                 "MAKE_ONLINE_ONLY:" + f.nextcloud + "/fat.jpg"}));
    EXPECT_EQ(CloudFiles::keepsEveryFile("Dropbox"),
              "Dropbox keeps every synced file on this computer; it has no online-only files.");
    EXPECT_GT(files.freeHere(), 0);
}

// Local files, files of clients that keep everything here and missing paths
// start no download; a FUSE file's byte is read.
TEST(ClientCloudFiles, NothingToDownloadAddsNothing)
{
    CloudFixture f;
    test::writeFile(f.dropbox + "/d.jpg", "abc");
    test::writeFile(f.fuse + "/a.jpg", "abc");
    QStringList reads;
    f.fake->read = [&](const QString& p) {
        reads << p;
        return true;
    };
    ClientCloudFiles files;
    for (const QString& p : {f.dropbox + "/d.jpg", test::home() + "/x", f.fuse + "/missing", f.fuse})
        EXPECT_NO_THROW(files.download(p)) << p.toStdString();
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_NO_THROW(files.download(f.fuse + "/a.jpg"));
    EXPECT_EQ(reads, QStringList{f.fuse + "/a.jpg"});
    f.fake->read = [](const QString&) { return false; };
    EXPECT_TRUE(threwNotDownloaded([&] { files.download(f.fuse + "/a.jpg"); }));
    EXPECT_EQ(files.runningCount(), 0);
}

// A cancel from another thread ends every download started from many
// threads at once, with notDownloaded, though their reads still block.
TEST(ClientCloudFiles, CancelEndsEveryDownload)
{
    CloudFixture f;
    test::writeFile(f.fuse + "/a.jpg", "abc");
    auto gate = std::make_shared<Gate>();
    f.fake->read = [gate](const QString&) { return gate->pass(); };
    ClientCloudFiles files;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (threwNotDownloaded([&] { files.download(f.fuse + "/a.jpg"); }))
                ++failed;
        });
    {
        std::unique_lock<std::mutex> lock(gate->m);
        gate->cv.wait(lock, [&] { return gate->inside == 4; });
    }
    EXPECT_EQ(files.runningCount(), 4);
    files.cancelDownloads();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failed, 4);
    EXPECT_EQ(files.runningCount(), 0);
    gate->release();
}

TEST(ClientCloudFiles, DeadlineEndsADownload)
{
    CloudFixture f;
    test::writeFile(f.fuse + "/a.jpg", "abc");
    auto gate = std::make_shared<Gate>();
    f.fake->read = [gate](const QString&) { return gate->pass(); };
    ClientCloudFiles::Timing t;
    t.base = std::chrono::milliseconds(1);
    t.bytesPerSecond = 1'000'000'000;
    ClientCloudFiles files(t);
    EXPECT_TRUE(threwNotDownloaded([&] { files.download(f.fuse + "/a.jpg"); }));
    EXPECT_EQ(files.runningCount(), 0);
    gate->release();
}

// The real read of a FUSE file: a FIFO blocks its open like a hung remote.
// A cancel returns at once; the worker ends when a writer opens the FIFO.
TEST(ClientCloudFiles, HungReadIsLeftToItsWorker)
{
    CloudFixture f;
    const QString fifo = f.fuse + "/hung";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto ended = std::make_shared<std::promise<bool>>();
    auto started = std::make_shared<std::promise<void>>();
    f.fake->read = [ended, started](const QString& p) {
        started->set_value();
        const bool ok = platform::LinuxCloudClients().readOneByte(p);
        ended->set_value(ok);
        return ok;
    };
    ClientCloudFiles files;
    std::promise<bool> cancelled;
    std::thread downloader([&] { cancelled.set_value(threwNotDownloaded([&] { files.download(fifo); })); });
    started->get_future().wait();
    files.cancelDownloads();
    EXPECT_TRUE(cancelled.get_future().get());
    downloader.join();
    EXPECT_EQ(files.runningCount(), 0);
    auto finished = ended->get_future();
    const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
    ASSERT_GE(w, 0);
    ::close(w);
    EXPECT_TRUE(finished.get());
}

namespace {

// The Nextcloud client's socket: answers each line with what `reply` says,
// after doing its part (a rename for a download).
class NextcloudServer {
public:
    explicit NextcloudServer(std::function<QByteArray(const QByteArray&)> reply) : m_reply(std::move(reply))
    {
        const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Nextcloud";
        QDir().mkpath(dir);
        const QByteArray path = QFile::encodeName(dir + "/socket");
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        ::unlink(path.constData());
        ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(m_fd, 8) == 0;
        m_thread = std::thread([this] { serve(); });
    }
    ~NextcloudServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    bool ok = false;
    std::vector<QByteArray> lines;

private:
    void serve()
    {
        for (;;) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            QByteArray got;
            char ch;
            while (::read(c, &ch, 1) == 1 && ch != '\n')
                got.append(ch);
            lines.push_back(got);
            const QByteArray answer = m_reply(got);
            if (!answer.isEmpty()) {
                const QByteArray out = "REGISTER_PATH:/elsewhere\n" + answer + "\n";
                (void)::write(c, out.constData(), size_t(out.size()));
            }
            ::close(c);
        }
    }
    int m_fd = -1;
    std::function<QByteArray(const QByteArray&)> m_reply;
    std::thread m_thread;
};

// Cloud clients whose Nextcloud socket is the real one.
struct SocketCloudClients : test::FakeCloudClients {
    std::optional<QByteArray> askNextcloud(const QByteArray& line, const QByteArray& prefix, int waitMs) override
    {
        return platform::LinuxCloudClients().askNextcloud(line, prefix, waitMs);
    }
};

}  // namespace

TEST(ClientCloudFiles, NextcloudSocketProtocol)
{
    CloudFixture f;
    auto socketClients = std::make_shared<SocketCloudClients>();
    socketClients->roots = f.fake->roots;
    test::InstalledCloudClients installed(socketClients);
    platform::CloudClients::discoverNow(test::home());
    const QString placeholder = f.nextcloud + "/p.jpg.nextcloud";
    test::writeFile(placeholder, "x");

    ClientCloudFiles::Timing t;
    t.base = std::chrono::milliseconds(300);
    t.poll = std::chrono::milliseconds(10);
    t.socketWaitMs = 2000;
    ClientCloudFiles files(t);

    // No client listening: nothing is downloaded and no state is known.
    EXPECT_TRUE(threwNotDownloaded([&] { files.download(placeholder); }));
    EXPECT_EQ(files.uploadState(f.nextcloud + "/here.jpg"), std::nullopt);

    bool hydrate = false;
    NextcloudServer server([&](const QByteArray& line) -> QByteArray {
        if (line.startsWith("MAKE_AVAILABLE_LOCALLY:") && hydrate) {
            const QString p = QString::fromUtf8(line.mid(23));
            QFile::rename(p, p.left(p.size() - 10));
        }
        if (line.endsWith("/synced.jpg"))
            return "STATUS:OK:" + line.mid(21);
        if (line.endsWith("/sending.jpg"))
            return "STATUS:SYNC:" + line.mid(21);
        if (line.endsWith("/new.jpg"))
            return "STATUS:NEW:" + line.mid(21);
        return {};
    });
    ASSERT_TRUE(server.ok);
    const struct {
        const char* name;
        std::optional<bool> state;
    } states[] = {{"synced.jpg", true}, {"sending.jpg", false}, {"new.jpg", false}, {"silent.jpg", std::nullopt}};
    for (const auto& s : states)
        EXPECT_EQ(files.uploadState(f.nextcloud + "/" + s.name), s.state) << s.name;

    // A silent client: notDownloaded at the deadline, the placeholder kept.
    EXPECT_TRUE(threwNotDownloaded([&] { files.download(placeholder); }));
    EXPECT_TRUE(QFile::exists(placeholder));
    hydrate = true;
    EXPECT_NO_THROW(files.download(placeholder));
    EXPECT_TRUE(QFile::exists(f.nextcloud + "/p.jpg"));
    EXPECT_FALSE(QFile::exists(placeholder));
    EXPECT_EQ(files.runningCount(), 0);
    EXPECT_EQ(QString::fromUtf8(server.lines.back()), "MAKE_AVAILABLE_LOCALLY:" + placeholder);

    // A file freed since it was listed is fetched under the name it had: the
    // client is asked about its placeholder.
    const QString freed = f.nextcloud + "/freed.jpg";
    test::writeFile(freed + ".nextcloud", "x");
    EXPECT_NO_THROW(files.download(freed));
    EXPECT_TRUE(QFile::exists(freed));
    EXPECT_FALSE(files.isOnlineOnly(freed));
    EXPECT_EQ(QString::fromUtf8(server.lines.back()), "MAKE_AVAILABLE_LOCALLY:" + freed + ".nextcloud");
}

// The clients' own data folders are named only strictly inside them.
TEST(CloudSync, ProviderOfDataFolders)
{
    CloudFixture f;
    const QString h = test::home();
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    const struct {
        QString path;
        std::optional<QString> provider;
    } cases[] = {{cache + "/rclone/vfs/gdrive/a.jpg", "rclone"},
                 {cache + "/rclone/vfsMeta/gdrive", "rclone"},
                 {cache + "/rclone/vfs", std::nullopt},
                 {cache + "/rclone/vfs/", std::nullopt},
                 {cache + "/rclone/vfsOther/x", std::nullopt},
                 {h + "/.pcloud/Cache/x", "pCloud"},
                 {h + "/.pcloud", std::nullopt},
                 {f.dropbox + "/.dropbox.cache/old/x", "Dropbox"},
                 {f.dropbox + "/.dropbox.cache", std::nullopt},
                 {f.dropbox + "/a.jpg", std::nullopt},
                 {h + "/Documents/x", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(CloudSync::provider(c.path), c.provider) << c.path.toStdString();
    EXPECT_EQ(CloudSync::context(h + "/.pcloud/Cache/x"),
              "This is pCloud's own sync data: the copies of cloud files it keeps on this computer. Only pCloud can "
              "free it safely (from its own app or settings; the files stay in the cloud). Never delete this folder "
              "itself.");
    EXPECT_EQ(CloudSync::context(h + "/x"), std::nullopt);
}
