#pragma once
// The sunburst of one focus folder as plain data: rings of segments around a
// central hole, ring 1 holding the focus's children, each segment spanning its
// share of its parent's angle, the first one starting at 12 o'clock and the
// rest following clockwise. Children too thin to see are lumped into one grey
// rest segment per folder; the tree itself is never changed.
//
// Angles are radians measured clockwise from 12 o'clock with y growing
// downwards (screen coordinates). Tables that refer to nodes are keyed by
// node identity (the pointer), never by name or path.
//
// Building is geometry first, colouring second (colorize()), and add-on
// overrides third (recolored()), so new colours never mean a new layout.
//
// Threads: build() reads the tree; call it on the main thread (the only
// writer) or hold tree->mutex() shared. A built layout is an immutable value
// that holds the tree's handle, so its node pointers stay readable even after
// the nodes leave the tree or a new scan replaces it.
#include "model/scan/ScanTree.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <cstdint>
#include <utility>
#include <vector>

namespace korvane {

struct SunSegment {
    FileNode* node = nullptr;    // null for a rest segment
    FileNode* parent = nullptr;  // the folder whose children this is (or whose small children it lumps)
    int64_t depth = 0;           // ring number, 1 for the focus's children
    double start = 0;            // radians from 12 o'clock, clockwise; start < end
    double end = 0;
    QColor color;
    int64_t restCount = 0;  // children lumped into a rest segment; 0 otherwise
    int64_t restSize = 0;   // their summed size in bytes; 0 otherwise

    bool isRest() const { return node == nullptr; }
};

// Ring radii for a square: ring 1 widest, each further ring narrower, around
// a hole of 0.26 × the outer radius (which never goes below 40).
struct SunGeometry {
    SunGeometry(QPointF center, double wantedRadius, int maxDepth);

    QPointF center;
    double radius = 0;       // outer radius R after the floor of 40
    int maxDepth = 0;        // number of rings (at least 1)
    double innerRadius = 0;  // radius of the central hole
    // maxDepth + 1 pairs (inner, outer): [0] is the hole, [j] ring j.
    std::vector<std::pair<double, double>> radii;
};

class SunburstLayout {
public:
    using ColorMap = QHash<const FileNode*, QColor>;

    // The layout of `focus` with `maxDepth` rings, coloured with the
    // standard colours. `tree` is the arena the focus lives in; the layout
    // keeps it alive. A focus of size 0 or without children gives no segments.
    static SunburstLayout build(TreeHandle tree, FileNode* focus, int maxDepth);

    // A copy with the overrides applied to the segments of those nodes (rest
    // segments never change) and merged into `colors` (overrides win, also
    // for nodes without a segment of their own). An empty map changes nothing.
    SunburstLayout recolored(const ColorMap& overrides) const;

    // The segment under `point` (view coordinates), or null: the hole, the
    // outside, the outer edge itself and empty parts of a ring hit nothing.
    // The pointer stays valid as long as this layout is neither changed nor destroyed.
    const SunSegment* hit(QPointF point, const SunGeometry& geometry) const;

    // The standard colour of an ordinary segment of `child` at ring `depth`
    // whose span starts at `start` and is `span` wide.
    static QColor standardColor(const FileNode* child, int64_t depth, double start, double span);
    static QColor restColor();  // grey, white 0.55, opacity 0.6

    std::vector<SunSegment> segments;  // drawing and hit-test order: depth-first, parent before children
    ColorMap colors;                   // one entry per node with a segment of its own, plus overrides
    int maxDepth = 0;
    TreeHandle tree;  // keeps the nodes referred to alive

private:
    void layoutFolder(FileNode* folder, int64_t depth, double start, double span);
    void colorize();
};

}  // namespace korvane
