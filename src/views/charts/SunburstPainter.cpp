/*
 * Draws the sunburst in two layers: filled rings that can be rendered once into an image, and an
 * overlay for hover, marks and the centre disc. Both build their shapes with sunSegmentPolygon
 * from the same geometry, so the overlay lands exactly on the rings as long as the caller passes
 * the same layout and geometry to each. Large bases are split into horizontal bands painted in
 * parallel. Hover colours are mixed in OKLab and converted back to sRGB.
 */
#include "views/charts/SunburstPainter.h"

#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <cmath>

namespace korvane {

namespace {
constexpr double kHoverLighten = 0.35;

// Undoes the sRGB transfer curve, since the OKLab matrices expect linear light: 0.5 becomes about
// 0.214.
double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double toSrgb(double c)
{
    // Mixing in OKLab can leave the sRGB range. Clamping keeps std::pow away from negative bases,
    // which would give NaN, and keeps the channels valid for fromRgbF.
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
    // Cubing undoes the cube roots taken in toOklab; the two matrices here are the inverses of the
    // ones there, so both functions must change together.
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
    // The dark halo goes first and the narrower ink on top, leaving a rim of (4.5 - 2.2) / 2 =
    // 1.15 on each side, so the mark stands out on light and dark segments alike.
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
    // Amount 0 keeps the colour and 1 gives white. Black at 0.35 gets lightness 0.35, which is
    // about 0.043 in linear light and 0.23 per sRGB channel. The alpha is carried over unmixed.
    const Lab mixed{a.l + (w.l - a.l) * amount, a.a + (w.a - a.a) * amount, a.b + (w.b - a.b) * amount};
    return fromOklab(mixed, colour.alphaF());
}

QPolygonF sunSegmentPolygon(const SunSegment& seg, const SunGeometry& g)
{
    // Arcs as straight pieces at most 3 points long (off the true circle by
    // under 0.03 points even on the innermost ring): filling and stroking
    // these is several times cheaper than Qt's Bézier arcs, which decide
    // how long painting a full chart takes.
    const auto& ring = g.radii[size_t(std::clamp<int64_t>(seg.depth, 0, int64_t(g.radii.size()) - 1))];
    const double outer = ring.second;
    // The half point keeps a segment's inner edge off the outer edge of the ring inside it.
    const double inner = ring.first + 0.5;
    const double span = seg.end - seg.start;
    // Half a circle at radius 60 is about 188.5 long, so it takes 63 steps and 64 points. At least
    // one step keeps both corners of a very thin segment; the upper limit bounds the work for huge
    // radii.
    const int outerSteps = std::clamp(int(std::ceil(span * outer / 3.0)), 1, 2048);
    const int innerSteps = std::clamp(int(std::ceil(span * inner / 3.0)), 1, 2048);
    QPolygonF poly;
    poly.reserve(outerSteps + innerSteps + 2);
    const QPointF c = g.center;
    // Angle 0 is 12 o'clock and grows clockwise with y pointing down.
    for (int i = 0; i <= outerSteps; ++i) {
        const double a = seg.start + span * i / outerSteps;
        poly.append(QPointF(c.x() + outer * std::sin(a), c.y() - outer * std::cos(a)));
    }
    // The inner arc runs backwards, from end to start, so the outline goes round once without
    // crossing itself.
    for (int i = innerSteps; i >= 0; --i) {
        const double a = seg.start + span * i / innerSteps;
        poly.append(QPointF(c.x() + inner * std::sin(a), c.y() - inner * std::cos(a)));
    }
    return poly;
}

QPainterPath sunSegmentPath(const SunSegment& seg, const SunGeometry& g)
{
    QPainterPath path;
    path.addPolygon(sunSegmentPolygon(seg, g));
    path.closeSubpath();
    return path;
}

void paintSunburstBase(QPainter& p, const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (layout.segments.empty()) {
        // With no segments the faint disc reaches the outer edge of the second ring, or the full
        // radius when there are fewer than two rings.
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
        p.drawPolygon(sunSegmentPolygon(seg, g));
    }
    p.restore();
}

QImage sunburstBaseImage(const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look, QSize size,
                         qreal dpr)
{
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // An empty size or a failed allocation gives a null image, which a QPainter cannot paint on;
    // callers have to expect it back.
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);

    static QThreadPool pool;  // never waits behind the application's background work
    // Below 300 segments one painter does it all, as does a picture with fewer than 16 pixel rows
    // per band.
    const int bands = layout.segments.size() < 300 ? 1 : std::clamp(QThread::idealThreadCount(), 1, 8);
    if (bands == 1 || pixels.height() < bands * 16) {
        QPainter p(&image);
        paintSunburstBase(p, layout, g, look);
        return image;
    }
    pool.setMaxThreadCount(bands);
    // Rounded up so that the bands cover every row: 1001 rows in 8 bands give a height of 126, and
    // the last band starts at 882 with the remaining 119.
    const int bandHeight = (pixels.height() + bands - 1) / bands;
    std::vector<int> tops;
    for (int y = 0; y < pixels.height(); y += bandHeight)
        tops.push_back(y);
    uchar* bits = image.bits();  // detach once, before the threads share it
    const qsizetype stride = image.bytesPerLine();
    QtConcurrent::blockingMap(&pool, tops, [&](int top) {
        const int h = std::min(bandHeight, pixels.height() - top);
        // Wraps the band's rows of the shared buffer without copying them. The bands do not
        // overlap, so the threads write without a lock, and blockingMap returns only when all are
        // done, so the buffer outlives every wrapper.
        QImage band(bits + stride * top, pixels.width(), h, stride, QImage::Format_ARGB32_Premultiplied);
        band.setDevicePixelRatio(dpr);
        QPainter p(&band);
        // The painter works in logical points while top counts pixels: at a ratio of 2, the band
        // from row 250 shifts the picture up by 125. Each band paints the whole layout and its
        // image edge cuts off the rest.
        p.translate(0, -top / dpr);
        paintSunburstBase(p, layout, g, look);
    });
    return image;
}

void paintSunburstOverlay(QPainter& p, const SunburstLayout& layout, const SunGeometry& g, const ChartLook& look,
                          const SunOverlay& o)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPen separator(look.separator, 0.8);
    // Hover fill: repaint the hovered segments lighter over the base.
    for (const SunSegment& seg : layout.segments) {
        // Rest segments are recognised by parent and depth, ordinary ones by their node.
        const bool hovered = seg.isRest() ? (o.hoveredRest && seg.parent == o.hoveredRest->parent &&
                                             seg.depth == o.hoveredRest->depth)
                                          : (o.hovered && seg.node == o.hovered);
        if (!hovered)
            continue;
        const QPainterPath path = sunSegmentPath(seg, g);
        p.fillPath(path, mixWithWhite(seg.color, kHoverLighten));
        // The lighter fill covers the inner half of the separator, so that is stroked again.
        p.strokePath(path, separator);
    }
    // Cleanup marks, above every fill.
    if (o.marks && !o.marks->isEmpty()) {
        // A pass of its own, so the fill of a hovered neighbour cannot cover part of a mark.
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
    // The disc stays 3 points inside the innermost radius; a chart too small for that gets none.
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
