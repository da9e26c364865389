// Times the sunburst and treemap layouts of a large tree (goal: each under
// 16 ms, one frame). The tree is a synthetic one of 500,000 files built in
// memory, or the scan of a folder given on the command line.
// Usage: chart_layout_bench [PATH] [--runs N]
// Prints per layout: min and median milliseconds, and the segment/rect counts.
#include "model/scan/DiskScanner.h"
#include "views/charts/SunburstLayout.h"
#include "views/charts/SunburstPainter.h"
#include "views/charts/TreemapLayout.h"
#include "views/charts/TreemapPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace korvane;

namespace {

// 40 top folders × 25 × 10 folders × 50 files = 500,000 files, with sizes
// spread over several orders of magnitude like real disks, plus one flat
// folder of 20,000 files near the top (a download or cache folder).
FileNode* syntheticTree(ScanTree& tree, int64_t& files)
{
    std::mt19937_64 rng(42);
    std::lognormal_distribution<double> sizeDist(9.0, 2.5);  // median about 8 KB
    auto size = [&] { return int64_t(std::min(sizeDist(rng), 4e10)) + 1; };
    FileNode* root = tree.makeNode(std::string_view("/synthetic"), 0, true, 0);
    tree.setRootPath(root, QStringLiteral("/synthetic"));
    char name[32];
    files = 0;
    for (int a = 0; a < 40; ++a) {
        std::snprintf(name, sizeof name, "top%d", a);
        FileNode* da = tree.makeNode(std::string_view(name), 0, true, 0);
        tree.appendChild(root, da);
        for (int b = 0; b < 25; ++b) {
            std::snprintf(name, sizeof name, "mid%d", b);
            FileNode* db = tree.makeNode(std::string_view(name), 0, true, 0);
            tree.appendChild(da, db);
            for (int c = 0; c < 10; ++c) {
                std::snprintf(name, sizeof name, "leaf%d", c);
                FileNode* dc = tree.makeNode(std::string_view(name), 0, true, 0);
                tree.appendChild(db, dc);
                for (int f = 0; f < 50; ++f) {
                    std::snprintf(name, sizeof name, "file%d.dat", f);
                    tree.appendChild(dc, tree.makeNode(std::string_view(name), size(), false, 0));
                    ++files;
                }
            }
        }
    }
    FileNode* flat = tree.makeNode(std::string_view("flat"), 0, true, 0);
    tree.appendChild(root, flat);
    std::vector<FileNode*> many;  // one setChildren: appending 20,000 times would copy quadratically
    for (int f = 0; f < 20000; ++f) {
        std::snprintf(name, sizeof name, "cache%d", f);
        many.push_back(tree.makeNode(std::string_view(name), size() * 40, false, 0));
        ++files;
    }
    tree.setChildren(flat, many);
    DiskScanner::finalizeNode(root, false);
    return root;
}

template <typename F>
std::pair<double, double> timeIt(int runs, F&& body)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

}  // namespace

int main(int argc, char** argv)
{
    // Painting needs fonts, so a GUI application, but never a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 30;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            path = argv[i];
    }

    TreeHandle tree;
    FileNode* root = nullptr;
    int64_t files = 0;
    if (path) {
        auto scanner = DiskScanner::forPath(QString::fromLocal8Bit(path), false);
        root = scanner->scan(QString::fromLocal8Bit(path));
        tree = scanner->tree();
        files = root->fileCount;
    } else {
        tree = ScanTree::create();
        root = syntheticTree(*tree, files);
    }
    std::printf("tree files %lld bytes %lld\n", (long long)files, (long long)root->size);

    size_t segments = 0;
    const auto sun = timeIt(runs, [&] { segments = SunburstLayout::build(tree, root, 6).segments.size(); });
    std::printf("sunburst_layout min_ms %.3f median_ms %.3f segments %zu\n", sun.first, sun.second, segments);

    // Recolouring alone, as after an add-on's colours arrive.
    const SunburstLayout built = SunburstLayout::build(tree, root, 6);
    SunburstLayout::ColorMap overrides;
    for (size_t i = 0; i < built.segments.size(); i += 7)
        if (built.segments[i].node)
            overrides.insert(built.segments[i].node, QColor(200, 40, 40));
    const auto recolor = timeIt(runs, [&] { segments = built.recolored(overrides).segments.size(); });
    std::printf("sunburst_recolor min_ms %.3f median_ms %.3f overrides %lld\n", recolor.first, recolor.second,
                (long long)overrides.size());

    size_t rects = 0;
    const QRectF bounds(0, 0, 1200, 800);
    const auto tm = timeIt(runs, [&] { rects = TreemapLayout::build(tree, root, bounds).rects.size(); });
    std::printf("treemap_layout min_ms %.3f median_ms %.3f rects %zu\n", tm.first, tm.second, rects);

    // The worst focus for the treemap: the flat folder of many files.
    FileNode* flat = nullptr;
    for (FileNode* c : root->children())
        if (c->nameBytes() == "flat")
            flat = c;
    if (flat) {
        const auto tf = timeIt(runs, [&] { rects = TreemapLayout::build(tree, flat, bounds).rects.size(); });
        std::printf("treemap_flat_folder min_ms %.3f median_ms %.3f rects %zu\n", tf.first, tf.second, rects);
        const auto sf = timeIt(runs, [&] { segments = SunburstLayout::build(tree, flat, 6).segments.size(); });
        std::printf("sunburst_flat_folder min_ms %.3f median_ms %.3f segments %zu\n", sf.first, sf.second, segments);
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
    std::printf("sunburst_paint_base min_ms %.3f median_ms %.3f segments %zu\n", sp.first, sp.second,
                built.segments.size());
    for (FileNode* focus : {root, flat}) {
        if (!focus)
            continue;
        const TreemapLayout t = TreemapLayout::build(tree, focus, bounds);
        const auto tp = timeIt(runs, [&] {
            image.fill(Qt::transparent);
            QPainter p(&image);
            paintTreemapBase(p, t, QFont());
        });
        std::printf("treemap_paint_base%s min_ms %.3f median_ms %.3f rects %zu\n", focus == root ? "" : "_flat_folder",
                    tp.first, tp.second, t.rects.size());
    }
    return 0;
}
