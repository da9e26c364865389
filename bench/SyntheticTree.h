#pragma once
// The synthetic tree the benchmarks time against when no folder is given:
// 40 top folders × 25 × 10 folders × 50 files = 500,000 files below
// "/synthetic". Each benchmark names the folders and gives each file its
// name and size, so the tree can stand for what it measures.
#include "BenchArgs.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/ScanTree.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::bench {

struct SyntheticFile {
    std::string name;
    int64_t size = 0;
};

// Depth 0 are the top folders, 1 the middle ones, 2 the folders holding the
// files. `file` is called once per file in order (callers draw sizes from a
// seeded generator, so the order keeps the tree the same run to run).
// Returns the root, not yet finalized: callers may add more first and then
// call DiskScanner::finalizeNode. `files` counts the files made.
inline FileNode* syntheticFolders(ScanTree& tree, int64_t& files,
                                  const std::function<std::string(int depth, int index)>& folderName,
                                  const std::function<SyntheticFile(int index)>& file)
{
    FileNode* root = tree.makeNode(std::string_view("/synthetic"), 0, true, 0);
    tree.setRootPath(root, QStringLiteral("/synthetic"));
    files = 0;
    for (int a = 0; a < 40; ++a) {
        FileNode* da = tree.makeNode(std::string_view(folderName(0, a)), 0, true, 0);
        tree.appendChild(root, da);
        for (int b = 0; b < 25; ++b) {
            FileNode* db = tree.makeNode(std::string_view(folderName(1, b)), 0, true, 0);
            tree.appendChild(da, db);
            for (int c = 0; c < 10; ++c) {
                FileNode* dc = tree.makeNode(std::string_view(folderName(2, c)), 0, true, 0);
                tree.appendChild(db, dc);
                std::vector<FileNode*> kids;  // one setChildren per folder: appending copies each time
                for (int f = 0; f < 50; ++f) {
                    const SyntheticFile made = file(f);
                    kids.push_back(tree.makeNode(std::string_view(made.name), made.size, false, 0));
                    ++files;
                }
                tree.setChildren(dc, kids);
            }
        }
    }
    return root;
}

// The tree of a real folder named on the command line; null when nothing
// could be scanned. `files` counts its files.
inline FileNode* scanBenchFolder(const char* path, TreeHandle& tree, int64_t& files)
{
    const QString folder = QString::fromLocal8Bit(path);
    auto scanner = DiskScanner::forPath(folder, false);
    FileNode* root = scanner->scan(folder);
    tree = scanner->tree();
    files = root ? root->fileCount : 0;
    return root;
}

// printf-style formatting into a std::string (names of synthetic nodes).
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

// 40 top folders × 25 × 10 folders × 50 files = 500,000 files with mixed-case
// names, a few non-ASCII ones, and sizes spread over several orders of
// magnitude like real disks.
inline FileNode* mixedNameTree(ScanTree& tree, int64_t& files)
{
    std::mt19937_64 rng(7);
    std::lognormal_distribution<double> sizeDist(9.0, 2.5);
    const char* stems[] = {"Report", "IMG_", "notes", "Cache", "build", "Invoice", "photo", "Übersicht", "data",
                           "Movie"};
    const char* exts[] = {".pdf", ".heic", ".txt", ".db", ".o", ".xlsx", ".jpg", ".docx", ".json", ".mov"};
    static const char* const folders[] = {"Folder %d", "project-%d", "Part%d"};
    FileNode* root = syntheticFolders(
        tree, files, [](int depth, int i) { return format(folders[depth], i); },
        [&](int f) {
            const int k = int(rng() % 10);
            std::string name = format("%s%d%s", stems[k], f, exts[k]);
            const auto size = int64_t(std::min(sizeDist(rng), 4e10)) + 1;
            return SyntheticFile{std::move(name), size};
        });
    DiskScanner::finalizeNode(root, false);
    return root;
}

// The command line of the tree benchmarks: "--runs N" (default 15) and an
// optional folder to scan instead of the tree `make` builds. Prints the
// file count; null (with a message) when nothing could be scanned.
inline FileNode* benchTree(int argc, char** argv, int& runs, TreeHandle& tree, int64_t& files,
                           const std::function<FileNode*(ScanTree&, int64_t&)>& make)
{
    const BenchArgs args = parseBenchArgs(argc, argv, 15);
    runs = args.runs;
    const char* path = args.path;
    FileNode* root = nullptr;
    if (path) {
        root = scanBenchFolder(path, tree, files);
    } else {
        tree = ScanTree::create();
        root = make(*tree, files);
    }
    if (!root)
        std::fprintf(stderr, "nothing scanned\n");
    else
        std::printf("tree: %lld files\n", static_cast<long long>(files));
    return root;
}

}  // namespace korvane::bench
