// Times one DiskScanner::scan of a folder and reports the tree's memory.
// Usage: scan_bench PATH [--logical] [--memory]
// Prints: seconds, files, bytes; with --memory also nodes, arena bytes per
// node and peak RSS growth per node. The nodes are counted only when asked:
// the timing scripts time the whole process, and a walk over every node
// after the scan is no part of a scan.
#include "model/scan/DiskScanner.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace korvane;

namespace {
long peakRssKiB()
{
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

int64_t countNodes(const FileNode* n)
{
    int64_t total = 1;
    for (const FileNode* c : n->children())
        total += c->isDirectory() ? countNodes(c) : 1;
    return total;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [--logical]\n", argv[0]);
        return 2;
    }
    bool logical = false, memory = false;
    for (int i = 2; i < argc; ++i) {
        logical = logical || std::strcmp(argv[i], "--logical") == 0;
        memory = memory || std::strcmp(argv[i], "--memory") == 0;
    }
    const long before = peakRssKiB();
    const auto t0 = std::chrono::steady_clock::now();
    auto scanner = DiskScanner::forPath(QString::fromLocal8Bit(argv[1]), logical);
    FileNode* root = scanner->scan(QString::fromLocal8Bit(argv[1]));
    const auto t1 = std::chrono::steady_clock::now();
    const long after = peakRssKiB();
    const double secs = std::chrono::duration<double>(t1 - t0).count();
    std::printf("seconds %.3f\nfiles %lld\nbytes %lld\n", secs, (long long)root->fileCount, (long long)root->size);
    if (memory) {
        const int64_t nodes = countNodes(root);
        std::printf("nodes %lld\narena_bytes_per_node %.1f\nrss_bytes_per_node %.1f\n", (long long)nodes,
                    double(scanner->tree()->bytesReserved()) / double(nodes),
                    double(after - before) * 1024.0 / double(nodes));
    }
    return 0;
}
