#pragma once
// Paints a treemap layout with any QPainter, in two layers like the sunburst:
//   base    — every rectangle filled (rounded, no strokes: the layout's gaps
//             separate them), then every label above all fills;
//   overlay — cleanup marks and the hover outlines.
#include "views/charts/ChartHost.h"
#include "model/charts/TreemapLayout.h"

class QFontMetricsF;
class QPainter;

namespace korvane {

// Whether a rectangle is big enough for its name (depth 1: 44 × 22, depth 2: 60 × 26).
bool treemapShowsLabel(const TreemapRect& rect);

// The label a rectangle shows, empty for none: the name on one line,
// ending in "…" where it doesn't fit, and none for a grandchild whose text
// would start above `clearBelow` (the bottom of its top-level folder's
// label). `fm` is the rectangle's label font.
QString treemapLabelText(const TreemapRect& rect, double clearBelow, const QFontMetricsF& fm);

// `font` gives the family; the sizes (13 medium, 11 regular) are the chart's own.
void paintTreemapBase(QPainter& p, const TreemapLayout& layout, const QFont& font);
void paintTreemapOverlay(QPainter& p, const TreemapLayout& layout, const FileNode* hovered, const ChartMarks* marks);

// The rectangle the hover outline goes round (the last one of that node), or null.
const TreemapRect* treemapHoverRect(const TreemapLayout& layout, const FileNode* hovered);

}  // namespace korvane
