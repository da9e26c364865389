// Times the insights area's walks on the synthetic tree of 500,000 files
// rooted at the home folder (HOME is set to the tree's root, or the personal
// walk would see nothing): the big-and-old finder, the leftover candidate
// walk, and the breakdown with the biggest folders. 1 file in 1,000 is
// between 100 MB and 2 GB (about 500 big files, more than the 400 kept),
// and one middle folder in eight is two years old, so old folders over
// 1 GB turn up at several depths. Each time is printed with its ratio to a
// full name search of the same tree (the search bench's subject).
// Goal on 8 cores: find well under 100 ms, the others under 50 ms.
// Usage: insights_bench [--runs N]
#include "Goal.h"
#include "SyntheticTree.h"
#include "model/insights/BigOldFinder.h"
#include "model/insights/Insights.h"
#include "model/insights/LeftoverFinder.h"
#include "model/scan/DiskScanner.h"
#include "model/state/AppState.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

using namespace korvane;

namespace {

constexpr double kNow = 1.79e9;
constexpr double kTwoYears = 2 * 365 * 86400.0;

FileNode* insightsTree(ScanTree& tree, int64_t& files, int64_t& bigFiles)
{
    std::mt19937_64 rng(11);
    std::lognormal_distribution<double> sizeDist(9.0, 2.5);
    // Middle folders end in digits ("project12"), so the leftover walk
    // finds its 80 candidates among them.
    static const char* const folders[] = {"Area %d", "project%d", "Part %d"};
    bigFiles = 0;
    FileNode* root = bench::syntheticFolders(
        tree, files, [](int depth, int i) { return bench::format(folders[depth], i); },
        [&](int f) {
            int64_t size = int64_t(std::min(sizeDist(rng), 4e7)) + 1;
            if (rng() % 1000 == 0) {
                size = 100'000'000 + int64_t(rng() % 1'900'000'000);
                ++bigFiles;
            }
            return bench::SyntheticFile{bench::format("file%d.mov", f), size};
        });
    // Dates: everything recent except one middle folder in eight.
    for (FileNode* a : root->children()) {
        int b = 0;
        for (FileNode* mid : a->children()) {
            const double mtime = (b++ % 8 == 3) ? kNow - kTwoYears : kNow - 86400;
            std::function<void(FileNode*)> date = [&](FileNode* n) {
                n->mtime = mtime;
                for (FileNode* c : n->children())
                    date(c);
            };
            date(mid);
        }
    }
    DiskScanner::finalizeNode(root, false);
    return root;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double timeMs(int runs, F&& body)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return median(ms);
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything reads the home folder.
    setenv("HOME", "/synthetic", 1);
    QCoreApplication app(argc, argv);
    const int runs = bench::parseBenchArgs(argc, argv, 9).runs;
    TreeHandle tree = ScanTree::create();
    int64_t files = 0, bigFiles = 0;
    FileNode* root = insightsTree(*tree, files, bigFiles);
    std::printf("tree: %lld files, %lld over 100 MB\n", static_cast<long long>(files), static_cast<long long>(bigFiles));

    // No file-system questions: the walks are what is timed.
    BigOldFinder::Probes probes;
    probes.lastOpened = [](const QString&) { return std::optional<QDateTime>(); };
    probes.cloudName = [](const QString&) { return std::optional<QString>(); };
    probes.uploadState = [](const QString&) { return std::optional<bool>(); };
    probes.userFolders = [] { return QStringList(); };
    const QDateTime now = QDateTime::fromSecsSinceEpoch(qint64(kNow));

    size_t found = 0, candidates = 0, top = 0;
    const double search = timeMs(runs, [&] { (void)AppState::search(QStringLiteral("file1"), root); });
    const double find = timeMs(runs, [&] { found = BigOldFinder::find(root, tree, probes, now).size(); });
    const double left = timeMs(runs, [&] { candidates = LeftoverFinder::candidates(root, tree).size(); });
    const double glance = timeMs(runs, [&] {
        const Insights s = Insights::computeLocked(root, tree);
        top = s.top.size();
    });
    std::printf("name search (reference)        %8.2f ms\n", search);
    std::printf("BigOldFinder::find             x%.2f  (%zu items) %s\n", find / search, found,
                bench::goalText(find, bench::Goal::Under, 100, " ms").c_str());
    std::printf("LeftoverFinder::candidates     x%.2f  (%zu candidates) %s\n", left / search, candidates,
                bench::goalText(left, bench::Goal::Under, 50, " ms").c_str());
    std::printf("categorize + topFolders        x%.2f  (%zu folders) %s\n", glance / search, top,
                bench::goalText(glance, bench::Goal::Under, 50, " ms").c_str());
    return 0;
}
