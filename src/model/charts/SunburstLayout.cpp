#include "model/charts/SunburstLayout.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
// A child thinner than this gets no segment of its own but joins its
// folder's rest; this bounds a ring to about 1256 ordinary segments.
constexpr double kMinSpan = 0.005;
// A rest thinner than this is not drawn at all.
constexpr double kMinRestSpan = 0.0025;
}  // namespace

SunGeometry::SunGeometry(QPointF c, double wantedRadius, int depthCount)
    : center(c), maxDepth(std::max(depthCount, 1))
{
    std::vector<double> weights(static_cast<size_t>(this->maxDepth));
    double total = 0;
    for (int j = 0; j < maxDepth; ++j) {
        weights[size_t(j)] = 1.0 / (1.0 + 0.22 * j);
        total += weights[size_t(j)];
    }
    radius = std::max(wantedRadius, 40.0);
    innerRadius = 0.26 * radius;
    radii.reserve(size_t(maxDepth) + 1);
    radii.emplace_back(0.0, innerRadius);
    const double band = radius - innerRadius;
    double edge = innerRadius;
    for (int j = 1; j <= maxDepth; ++j) {
        const double outer = j == maxDepth ? radius : edge + weights[size_t(j - 1)] / total * band;
        radii.emplace_back(edge, outer);
        edge = outer;
    }
}

SunburstLayout SunburstLayout::build(TreeHandle tree, FileNode* focus, int maxDepth)
{
    SunburstLayout out;
    out.maxDepth = maxDepth;
    out.tree = std::move(tree);
    if (focus) {
        out.layoutFolder(focus, 1, 0.0, kTwoPi);
        out.colorize();
    }
    return out;
}

void SunburstLayout::layoutFolder(FileNode* folder, int64_t depth, double start, double span)
{
    if (folder->size <= 0 || depth > maxDepth || folder->childCount() == 0)
        return;
    const double folderSize = double(folder->size);
    const double limit = start + span;
    double a = start;
    int64_t restCount = 0;
    int64_t restSize = 0;
    double restSpan = 0;
    for (FileNode* child : folder->children()) {
        // Children may add up to more than their folder (sizes changed under
        // us, or counted differently): never let a child run past what is
        // left of its parent's span, or it would overlap the next folder.
        double s = double(child->size) / folderSize * span;
        s = std::clamp(s, 0.0, std::max(limit - a, 0.0));
        if (s < kMinSpan) {
            ++restCount;
            restSize += child->size;
            restSpan += s;
            continue;
        }
        segments.push_back(SunSegment{child, folder, depth, a, a + s, QColor(), 0, 0});
        if (depth < maxDepth && child->isDirectory())
            layoutFolder(child, depth + 1, a, s);
        a += s;
    }
    restSpan = std::min(restSpan, std::max(limit - a, 0.0));
    if (restSpan >= kMinRestSpan)
        segments.push_back(SunSegment{nullptr, folder, depth, a, a + restSpan, QColor(), restCount, restSize});
}

QColor SunburstLayout::restColor()
{
    return QColor::fromRgbF(0.55f, 0.55f, 0.55f, 0.6f);
}

QColor SunburstLayout::standardColor(const FileNode* child, int64_t depth, double start, double span)
{
    if (child->isSynthetic())
        return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
    // The hue follows the middle of the segment, so children carry their
    // parent's hue region outwards; deeper rings get paler and brighter.
    const double hue = std::fmod((start + span * 0.5) / kTwoPi + 0.58, 1.0);
    const double d = double(depth - 1);
    double saturation, brightness;
    if (child->isDirectory()) {
        saturation = std::max(0.72 - 0.07 * d, 0.32);
        brightness = std::min(0.8 + 0.035 * d, 1.0);
    } else {
        saturation = std::max(0.3 - 0.03 * d, 0.12);
        brightness = std::min(0.72 + 0.03 * d, 1.0);  // QColor needs ≤ 1; at most 0.87 with 6 rings
    }
    return QColor::fromHsvF(float(hue), float(saturation), float(brightness), 1.0f);
}

void SunburstLayout::colorize()
{
    colors.clear();
    colors.reserve(qsizetype(segments.size()));
    for (SunSegment& seg : segments) {
        if (seg.isRest()) {
            seg.color = restColor();
            continue;
        }
        seg.color = standardColor(seg.node, seg.depth, seg.start, seg.end - seg.start);
        colors.insert(seg.node, seg.color);
    }
}

SunburstLayout SunburstLayout::recolored(const ColorMap& overrides) const
{
    SunburstLayout out = *this;
    if (overrides.isEmpty())
        return out;
    for (SunSegment& seg : out.segments) {
        if (seg.isRest())
            continue;
        auto it = overrides.constFind(seg.node);
        if (it != overrides.constEnd())
            seg.color = *it;
    }
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it)
        out.colors.insert(it.key(), it.value());
    return out;
}

const SunSegment* SunburstLayout::hit(QPointF point, const SunGeometry& g) const
{
    const double dx = point.x() - g.center.x();
    const double dy = point.y() - g.center.y();
    const double r = std::hypot(dx, dy);
    if (r < g.innerRadius || r > g.radius)
        return nullptr;
    int64_t ring = 0;
    for (int j = 1; j <= g.maxDepth && j < int(g.radii.size()); ++j) {
        if (g.radii[size_t(j)].first <= r && r < g.radii[size_t(j)].second) {
            ring = j;
            break;
        }
    }
    if (ring == 0)
        return nullptr;
    double angle = std::atan2(dy, dx) + kHalfPi;
    if (angle < 0)
        angle += kTwoPi;
    for (const SunSegment& seg : segments) {
        if (seg.depth == ring && seg.start <= angle && angle < seg.end)
            return &seg;
    }
    return nullptr;
}

}  // namespace korvane
