// Times a full name search (the walk over every node, the lower-cased name
// test and the choice of the 500 largest matches) on a synthetic tree of
// 500,000 files, or on the scan of a folder given on the command line.
// Goal: under 100 ms per search on an 8-core machine.
// Usage: search_bench [PATH] [--runs N]
// Prints per query: matches kept, min and median milliseconds.
#include "Goal.h"
#include "SyntheticTree.h"
#include "model/scan/DiskScanner.h"
#include "model/state/AppState.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace korvane;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 15;
    TreeHandle tree;
    int64_t files = 0;
    FileNode* root = bench::benchTree(argc, argv, runs, tree, files, bench::mixedNameTree);
    if (!root)
        return 1;

    // A rare name, a common stem (about a tenth of all files), a single
    // letter that almost every name holds (the sort's worst case), a
    // non-ASCII query, and one that matches nothing.
    const char* queries[] = {"invoice42", "report", "e", "übersicht", "zzzz"};
    for (const char* q : queries) {
        const QString query = QString::fromUtf8(q).toLower();
        std::vector<double> ms;
        qsizetype kept = 0;
        for (int r = 0; r < runs; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            std::shared_lock lock(tree->mutex());
            const QList<FileNode*> found = AppState::search(query, root);
            const auto t1 = std::chrono::steady_clock::now();
            kept = found.size();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::printf("search %-12s kept %4lld  min %7.2f ms  median %s\n", q, static_cast<long long>(kept),
                    *std::min_element(ms.begin(), ms.end()),
                    bench::goalText(median(ms), bench::Goal::AtMost, 15, " ms").c_str());
    }
    return 0;
}
