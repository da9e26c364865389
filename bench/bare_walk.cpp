// The scanner's floor: the least a walk of a folder tree can do and still
// find every file's size the way the scanner counts it. Raw getdents64 and
// statx relative to one descriptor per folder, each subfolder opened from
// its parent's descriptor without following links, folders on another
// file system left out (as `du -x`), hard links counted once; no tree is
// kept, no names are copied. The work split is the scanner's
// (model/scan/DiskScanner.cpp): max(4, 2 × cores) threads take folders from
// one shared stack, a folder's subfolders pushed once it has been read.
// Usage: bare_walk PATH [--threads N]
// Prints: seconds (the walk), files, folders, bytes (allocated, as du -B1).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr size_t kBufferSize = 256 * 1024;  // as the scanner's listing buffer
constexpr unsigned kMask = STATX_TYPE | STATX_NLINK | STATX_INO | STATX_BLOCKS;
constexpr int kStatFlags = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT;
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

struct alignas(64) Totals {  // one per thread, each on its own cache line
    int64_t files = 0;
    int64_t folders = 0;
    int64_t bytes = 0;
    int64_t failures = 0;  // folders that could not be opened or listed
};

struct Walk {
    uint64_t device = 0;
    std::mutex lock;
    std::condition_variable wake;
    std::vector<int> pending;  // open folder descriptors
    int64_t outstanding = 0;
    std::mutex linksLock;
    std::set<std::pair<uint64_t, uint64_t>> seenLinks;

    // Reads one folder; its subfolders' descriptors go to `subfolders`.
    void read(int fd, Totals& t, std::vector<int>& subfolders)
    {
        thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer.get(), kBufferSize);
            if (n <= 0) {
                t.failures += n < 0;
                break;
            }
            for (long off = 0; off < n;) {
                const auto* d = reinterpret_cast<const Dirent64*>(buffer.get() + off);
                off += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                struct statx sx;
                if (::statx(fd, name, kStatFlags, kMask, &sx) != 0)
                    continue;
                const int64_t blocks = int64_t(sx.stx_blocks) * 512;
                if (S_ISDIR(sx.stx_mode)) {
                    if (makedev(sx.stx_dev_major, sx.stx_dev_minor) != device)
                        continue;
                    const int child = ::openat(fd, name, kOpenFlags);
                    if (child < 0) {
                        ++t.failures;
                        continue;
                    }
                    subfolders.push_back(child);
                    t.folders += 1;
                    t.bytes += blocks;
                } else {
                    t.files += 1;
                    if (sx.stx_nlink >= 2) {
                        std::lock_guard guard(linksLock);
                        if (!seenLinks.insert({makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino}).second)
                            continue;
                    }
                    t.bytes += blocks;
                }
            }
        }
        ::close(fd);
    }

    void worker(Totals& t)
    {
        std::vector<int> subfolders;
        std::unique_lock lk(lock);
        for (;;) {
            wake.wait(lk, [&] { return !pending.empty() || outstanding == 0; });
            if (pending.empty())
                return;
            const int fd = pending.back();
            pending.pop_back();
            lk.unlock();
            subfolders.clear();
            read(fd, t, subfolders);
            lk.lock();
            for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
                pending.push_back(*it);
            outstanding += int64_t(subfolders.size()) - 1;
            if (outstanding == 0 || !subfolders.empty())
                wake.notify_all();
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [--threads N]\n", argv[0]);
        return 2;
    }
    int threads = std::max(4, 2 * int(std::max(1u, std::thread::hardware_concurrency())));
    for (int i = 2; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--threads"))
            threads = std::max(1, std::atoi(argv[i + 1]));
    }
    // Pending folders hold their descriptors: allow as many as the system does.
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &rl);
    }

    const auto t0 = std::chrono::steady_clock::now();
    struct statx root;
    const int fd = ::open(argv[1], kOpenFlags);
    if (fd < 0 || ::statx(fd, "", AT_EMPTY_PATH, kMask, &root) != 0) {
        std::fprintf(stderr, "%s: cannot open %s as a folder\n", argv[0], argv[1]);
        return 1;
    }
    Walk walk;
    walk.device = makedev(root.stx_dev_major, root.stx_dev_minor);
    walk.pending.push_back(fd);
    walk.outstanding = 1;
    std::vector<Totals> totals(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&walk, &totals, i] { walk.worker(totals[size_t(i)]); });
    for (auto& t : pool)
        t.join();
    Totals all;
    all.folders = 1;
    all.bytes = int64_t(root.stx_blocks) * 512;
    for (const Totals& t : totals) {
        all.files += t.files;
        all.folders += t.folders;
        all.bytes += t.bytes;
        all.failures += t.failures;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("seconds %.3f\nfiles %lld\nfolders %lld\nbytes %lld\nthreads %d\n", secs, (long long)all.files,
                (long long)all.folders, (long long)all.bytes, threads);
    if (all.failures) {
        std::fprintf(stderr, "%lld folders could not be read\n", (long long)all.failures);
        return 1;
    }
    return 0;
}
