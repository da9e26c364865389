#pragma once
// Paints a sunburst layout with any QPainter (a widget's cached pixmap, an
// image, an SVG). Split in two layers so a view can keep the rings in a
// pixmap and repaint only the overlay when the pointer moves:
//   base    — every segment filled and separated; the faint disc when empty;
//   overlay — the hovered segment lightened, cleanup marks, hover outline, centre disc.
// The centre label is the view's (text needs fonts and fitting).
#include "views/charts/ChartHost.h"
#include "model/charts/SunburstLayout.h"

#include <QImage>
#include <QPainterPath>
#include <QPolygonF>

class QPainter;

namespace korvane {

struct SunOverlay {
    const FileNode* hovered = nullptr;
    const SunSegment* hoveredRest = nullptr;  // a rest segment of the same layout, or null
    const ChartMarks* marks = nullptr;
};

// The ring shape of a segment: outer arc from start to end, inner arc (at
// the ring's inner radius + 0.5) back, closed.
QPolygonF sunSegmentPolygon(const SunSegment& segment, const SunGeometry& geometry);
QPainterPath sunSegmentPath(const SunSegment& segment, const SunGeometry& geometry);

// `colour` mixed with white by `amount` in a perceptual space (OKLab).
QColor mixWithWhite(const QColor& colour, double amount);

void paintSunburstBase(QPainter& p, const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look);
// The base layer as a transparent image of `size` logical points at `dpr`.
// A busy chart is painted in horizontal bands on a few threads of a pool of
// its own (filling thousands of antialiased shapes takes QPainter a few
// hundred milliseconds on one core); the bands share one buffer, so the
// result is the same picture.
QImage sunburstBaseImage(const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look, QSize size,
                         qreal dpr);
void paintSunburstOverlay(QPainter& p, const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look,
                          const SunOverlay& overlay);
// Both layers, for exporting a whole picture in one call.
void paintSunburst(QPainter& p, const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look,
                   const SunOverlay& overlay);

}  // namespace korvane
