#include "views/charts/SunburstPainter.h"

#include <QPainter>
#include <cmath>

namespace korvane {

namespace {
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kHoverLighten = 0.35;

// Our angles run clockwise from 12 o'clock; Qt's degrees run
// counter-clockwise from 3 o'clock (with y down, as on screen).
double qtDegrees(double angle)
{
    return 90.0 - angle * kRadToDeg;
}

double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double toSrgb(double c)
{
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

struct Lab {
    double l, a, b;
};
Lab toOklab(const QColor& c)
{
    const double r = toLinear(c.redF()), g = toLinear(c.greenF()), b = toLinear(c.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}
QColor fromOklab(const Lab& lab, double alpha)
{
    const double l = std::pow(lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    const double m = std::pow(lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    const double s = std::pow(lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    return QColor::fromRgbF(float(toSrgb(r)), float(toSrgb(g)), float(toSrgb(b)), float(alpha));
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

void strokeMark(QPainter& p, const QPainterPath& path, Verdict verdict)
{
    QPen halo(QColor::fromRgbF(0, 0, 0, 0.55f), 4.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    halo.setMiterLimit(10);
    p.strokePath(path, halo);
    const QColor ink = verdict == Verdict::Safe ? QColor::fromRgbF(0.2f, 1.0f, 0.45f, 1.0f) : QColor(255, 149, 0);
    QPen line(ink, 2.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    line.setMiterLimit(10);
    p.strokePath(path, line);
}
}  // namespace

QColor mixWithWhite(const QColor& colour, double amount)
{
    const Lab a = toOklab(colour);
    const Lab w = toOklab(QColor(255, 255, 255));
    const Lab mixed{a.l + (w.l - a.l) * amount, a.a + (w.a - a.a) * amount, a.b + (w.b - a.b) * amount};
    return fromOklab(mixed, colour.alphaF());
}

QPainterPath sunSegmentPath(const SunSegment& seg, const SunGeometry& g)
{
    const auto& ring = g.radii[size_t(std::clamp<int64_t>(seg.depth, 0, int64_t(g.radii.size()) - 1))];
    const double outer = ring.second;
    const double inner = ring.first + 0.5;
    const double startDeg = qtDegrees(seg.start);
    const double sweepDeg = -(seg.end - seg.start) * kRadToDeg;  // clockwise on screen
    const QPointF c = g.center;
    QPainterPath path;
    path.arcMoveTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), startDeg);
    path.arcTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), startDeg, sweepDeg);
    path.arcTo(QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner), startDeg + sweepDeg, -sweepDeg);
    path.closeSubpath();
    return path;
}

void paintSunburstBase(QPainter& p, const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (layout.segments.empty()) {
        const double r = g.radii.size() > 1 ? g.radii[1].second : g.radius;
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(look.primary, 0.06));
        p.drawEllipse(g.center, r, r);
    }
    // Fill and separator stroke in one drawPath: half the path rasterising
    // work of fillPath followed by strokePath.
    p.setPen(QPen(look.separator, 0.8));
    for (const SunSegment& seg : layout.segments) {
        p.setBrush(seg.color);
        p.drawPath(sunSegmentPath(seg, g));
    }
    p.restore();
}

void paintSunburstOverlay(QPainter& p, const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look,
                          const SunOverlay& o)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPen separator(look.separator, 0.8);
    // Hover fill: repaint the hovered segments lighter over the base.
    for (const SunSegment& seg : layout.segments) {
        const bool hovered = seg.isRest() ? (o.hoveredRest && seg.parent == o.hoveredRest->parent &&
                                             seg.depth == o.hoveredRest->depth)
                                          : (o.hovered && seg.node == o.hovered);
        if (!hovered)
            continue;
        const QPainterPath path = sunSegmentPath(seg, g);
        p.fillPath(path, mixWithWhite(seg.color, kHoverLighten));
        p.strokePath(path, separator);
    }
    // Cleanup marks, above every fill.
    if (o.marks && !o.marks->isEmpty()) {
        for (const SunSegment& seg : layout.segments) {
            if (seg.isRest())
                continue;
            auto it = o.marks->constFind(seg.node);
            if (it != o.marks->constEnd())
                strokeMark(p, sunSegmentPath(seg, g), *it);
        }
    }
    // One hover outline.
    if (o.hovered) {
        for (const SunSegment& seg : layout.segments) {
            if (seg.node == o.hovered) {
                p.strokePath(sunSegmentPath(seg, g), QPen(withAlpha(look.primary, 0.8), 1.5));
                break;
            }
        }
    }
    // The centre disc.
    const double r = g.innerRadius - 3;
    if (r > 0) {
        p.setPen(QPen(withAlpha(look.primary, 0.08), 1));
        p.setBrush(look.controlBackground);
        p.drawEllipse(g.center, r, r);
    }
    p.restore();
}

void paintSunburst(QPainter& p, const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look,
                   const SunOverlay& overlay)
{
    paintSunburstBase(p, layout, g, look);
    paintSunburstOverlay(p, layout, g, look, overlay);
}

}  // namespace korvane
