#pragma once
// The treemap of one focus folder as plain data: one rectangle per child of
// the focus (the top level, coloured from an eight-colour palette) and,
// inside each top-level folder below a header band, one lighter rectangle
// per grandchild. Squarified placement, two levels only, areas exactly
// proportional to size. Small items end each list (area thresholds) and
// grandchildren stop once 6000 rectangles exist; the tree is never changed.
//
// Threads: build() reads the tree; call it on the main thread (the only
// writer) or hold tree->mutex() shared. cached() and its one slot are main
// thread only. A layout holds the tree's handle, so its nodes stay readable.
#include "model/scan/ScanTree.h"

#include <QColor>
#include <optional>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace korvane {

// sRGB channels from 0 to 1, drawn at full opacity.
struct ChartRgb {
    double r = 0, g = 0, b = 0;
    QColor toColor() const { return QColor::fromRgbF(float(r), float(g), float(b), 1.0f); }
    bool operator==(const ChartRgb&) const = default;
};

struct TreemapRect {
    FileNode* node = nullptr;
    QRectF rect;         // in the layout's coordinates, already inset
    int64_t depth = 0;   // 1 for a child of the focus, 2 for a grandchild
    FileNode* top = nullptr;  // the depth-1 node around it (the node itself at depth 1)
    ChartRgb color;
};

class TreemapLayout {
public:
    // The layout of `focus` inside `bounds`; `tree` is kept alive by it.
    static TreemapLayout build(TreeHandle tree, FileNode* focus, const QRectF& bounds);

    // The layout for (focus, integer size, tree version), built in
    // (0, 0, width, height) only when that key differs from the one in the
    // process-wide slot; the new pair replaces the old one. Main thread only.
    static std::shared_ptr<const TreemapLayout> cached(const TreeHandle& tree, FileNode* focus,
                                                       QSizeF size, int64_t version);
    // "identity|WxH|version" with the size truncated to integers.
    static QString cacheKey(quintptr focusIdentity, QSizeF size, int64_t version);
    // Lets go of the slot (and the tree it holds), e.g. when results are cleared.
    static void clearCache();
    // The layout in the process-wide slot (the one last drawn), or null. Main thread only.
    static std::shared_ptr<const TreemapLayout> latest();
    // The colour a child of `focus` gets at the top level, by its place among
    // the children with a size (what build() gives it when it gets a shape).
    static std::optional<ChartRgb> topColor(const FileNode* focus, const FileNode* child);

    // The innermost rectangle containing `point` (left/top edges inside,
    // right/bottom outside), or null. Valid while this layout lives unchanged.
    const TreemapRect* hit(QPointF point) const;

    // The depth-1 colours, in order.
    static const std::array<ChartRgb, 8>& palette();
    static ChartRgb syntheticColor();  // (196, 199, 204) / 255
    // A grandchild's colour: its top-level colour mixed towards white by
    // 0.28, 0.36 or 0.44, picked by a hash of the node's name bytes.
    static ChartRgb tint(const ChartRgb& top, const FileNode* node);

    struct Placed {
        FileNode* node;
        QRectF rect;
    };
    // Squarified placement of (node, area) items in the order given; the
    // output keeps that order. Exposed for tests.
    static std::vector<Placed> squarify(const std::vector<std::pair<FileNode*, double>>& items,
                                        const QRectF& rect);

    std::vector<TreemapRect> rects;  // drawing order: each depth-1 rectangle, then its depth-2 ones
    std::vector<TreemapRect> tops;   // the depth-1 rectangles only
    const FileNode* focus = nullptr; // the folder laid out (compared, never read)
    QRectF bounds;
    TreeHandle tree;

    static constexpr double kTopMinArea = 16;     // square points; smaller children end the top level
    static constexpr double kChildMinArea = 40;   // the same inside a top-level folder
    static constexpr size_t kRectCap = 6000;      // no grandchildren once this many rectangles exist
};

}  // namespace korvane
