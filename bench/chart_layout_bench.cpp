// Times the sunburst and treemap layouts of a large tree (goal: each under
// 16 ms, one frame). The tree is a synthetic one of 500,000 files built in
// memory, or the scan of a folder given on the command line.
// Usage: chart_layout_bench [PATH] [--runs N] [--even]
// --even gives the synthetic files nearly equal sizes: the busiest sunburst
// (about 2,000 segments, 1,000 rest segments) instead of a realistic spread.
// Prints per layout: min and median milliseconds, and the segment/rect counts.
#include "Goal.h"
#include "SyntheticTree.h"
#include "model/scan/DiskScanner.h"
#include "model/charts/SunburstLayout.h"
#include "views/charts/SunburstPainter.h"
#include "model/charts/TreemapLayout.h"
#include "views/charts/TreemapPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <time.h>
#include <vector>

using namespace korvane;

namespace {

// 40 top folders × 25 × 10 folders × 50 files = 500,000 files, with sizes
// spread over several orders of magnitude like real disks, plus one flat
// folder of 20,000 files near the top (a download or cache folder).
FileNode* syntheticTree(ScanTree& tree, int64_t& files, bool even)
{
    std::mt19937_64 rng(42);
    std::lognormal_distribution<double> sizeDist(9.0, 2.5);  // median about 8 KB
    auto size = [&] {
        return even ? int64_t(8000 + rng() % 100) : int64_t(std::min(sizeDist(rng), 4e10)) + 1;
    };
    static const char* const folders[] = {"top%d", "mid%d", "leaf%d"};
    FileNode* root = bench::syntheticFolders(
        tree, files, [](int depth, int i) { return bench::format(folders[depth], i); },
        [&](int f) { return bench::SyntheticFile{bench::format("file%d.dat", f), size()}; });
    char name[32];
    FileNode* flat = tree.makeNode(std::string_view("flat"), 0, true, 0);
    tree.appendChild(root, flat);
    std::vector<FileNode*> many;  // one setChildren: appending 20,000 times would copy quadratically
    for (int f = 0; f < 20000; ++f) {
        std::snprintf(name, sizeof name, "cache%d", f);
        many.push_back(tree.makeNode(std::string_view(name), even ? size() : size() * 40, false, 0));
        ++files;
    }
    tree.setChildren(flat, many);
    DiskScanner::finalizeNode(root, false);
    return root;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall-clock min and median, and the median of this thread's CPU time (on a
// shared machine the wall clock also counts time spent waiting for a core).
struct Timing {
    double min, median, cpuMedian;
};
template <typename F>
Timing timeIt(int runs, F&& body)
{
    std::vector<double> ms, cpu;
    for (int i = 0; i < runs; ++i) {
        const double c0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(threadCpuMs() - c0);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms.front(), ms[ms.size() / 2], cpu[cpu.size() / 2]};
}

void report(const char* what, const Timing& t, const char* unit, size_t count)
{
    std::printf("%-32s min_ms %8.3f  median_ms %8.3f  cpu_median_ms %8.3f  %s %zu  median %s\n", what, t.min,
                t.median, t.cpuMedian, unit, count, bench::goalText(t.median, bench::Goal::Under, 16, " ms").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // Painting needs fonts, so a GUI application, but never a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bench::BenchArgs args = bench::parseBenchArgs(argc, argv, 30, {"--even"});
    const int runs = args.runs;
    const char* path = args.path;
    const bool even = args.has("--even");

    TreeHandle tree;
    FileNode* root = nullptr;
    int64_t files = 0;
    if (path) {
        root = bench::scanBenchFolder(path, tree, files);
    } else {
        tree = ScanTree::create();
        root = syntheticTree(*tree, files, even);
    }
    if (!root) {
        std::fprintf(stderr, "nothing scanned\n");
        return 1;
    }
    std::printf("tree files %lld bytes %lld\n", (long long)files, (long long)root->size);

    size_t segments = 0;
    const auto sun = timeIt(runs, [&] { segments = SunburstLayout::build(tree, root, 6).segments.size(); });
    report("sunburst_layout", sun, "segments", segments);

    // Recolouring alone, as after an add-on's colours arrive.
    const SunburstLayout built = SunburstLayout::build(tree, root, 6);
    SunburstLayout::ColorMap overrides;
    for (size_t i = 0; i < built.segments.size(); i += 7)
        if (built.segments[i].node)
            overrides.insert(built.segments[i].node, QColor(200, 40, 40));
    const auto recolor = timeIt(runs, [&] { segments = built.recolored(overrides).segments.size(); });
    report("sunburst_recolor", recolor, "overrides", size_t(overrides.size()));

    size_t rects = 0;
    const QRectF bounds(0, 0, 1200, 800);
    const auto tm = timeIt(runs, [&] { rects = TreemapLayout::build(tree, root, bounds).rects.size(); });
    report("treemap_layout", tm, "rects", rects);

    // The worst focus for the treemap: the flat folder of many files.
    FileNode* flat = nullptr;
    for (FileNode* c : root->children())
        if (c->nameBytes() == "flat")
            flat = c;
    if (flat) {
        const auto tf = timeIt(runs, [&] { rects = TreemapLayout::build(tree, flat, bounds).rects.size(); });
        report("treemap_layout_flat_folder", tf, "rects", rects);
        const auto sf = timeIt(runs, [&] { segments = SunburstLayout::build(tree, flat, 6).segments.size(); });
        report("sunburst_layout_flat_folder", sf, "segments", segments);
    }

    // Painting the cached base layers once (what a new layout or size costs
    // on top of the layout itself; pointer moves never repaint these).
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    const SunGeometry g(QPointF(600, 400), 396, 6);
    const ChartLook look{Qt::white, Qt::black, Qt::gray, Qt::white, QFont()};
    const auto sp = timeIt(runs, [&] {
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintSunburstBase(p, built, g, look);
    });
    report("sunburst_paint_base", sp, "segments", built.segments.size());
    const auto spb = timeIt(runs, [&] { (void)sunburstBaseImage(built, g, look, QSize(1200, 800), 1.0); });
    report("sunburst_paint_base_in_bands", spb, "segments", built.segments.size());
    for (FileNode* focus : {root, flat}) {
        if (!focus)
            continue;
        const TreemapLayout t = TreemapLayout::build(tree, focus, bounds);
        const auto tp = timeIt(runs, [&] {
            image.fill(Qt::transparent);
            QPainter p(&image);
            paintTreemapBase(p, t, QFont());
        });
        report(focus == root ? "treemap_paint_base" : "treemap_paint_base_flat_folder", tp, "rects", t.rects.size());
    }
    return 0;
}
