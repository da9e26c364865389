/*
 * Draws a laid-out treemap in two separate passes that share no state, so either can be repeated
 * without the other. The base pass walks the rectangles twice, once for fills and once for names,
 * and the second walk relies on list order to know where a top-level folder's name ends before its
 * children are reached. The overlay pass strokes the marks and then the hover outline, so hover
 * lies on top of a mark. Depth 1 against any other depth picks the corner radius, label threshold,
 * text offset, font and ink.
 */
#include "views/charts/TreemapPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {
// Half of each side caps the radius, so thin slivers stay well formed: a 4 × 20 rectangle at depth
// 2 gets min(2, 10, 3) = 2.
double cornerRadius(const TreemapRect& r)
{
    return std::min({r.rect.width() * 0.5, r.rect.height() * 0.5, r.depth == 1 ? 5.0 : 3.0});
}

void strokeOutline(QPainter& p, const TreemapRect& r, const QColor& colour, double width)
{
    const double radius = r.depth == 1 ? 5.0 : 3.0;
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    // The path runs half a point inside the edge, so a 2.5 wide pen reaches 1.25 − 0.5 = 0.75
    // points outside the rectangle. A wider pen needs a larger repaint area in the view.
    p.drawRoundedRect(r.rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
}  // namespace

bool treemapShowsLabel(const TreemapRect& r)
{
    if (r.depth == 1)
        return r.rect.width() >= 44 && r.rect.height() >= 22;
    return r.rect.width() >= 60 && r.rect.height() >= 26;
}

namespace {
QPointF labelOffset(const TreemapRect& r)
{
    return r.depth == 1 ? QPointF(9, 6) : QPointF(6, 4);
}
}  // namespace

QString treemapLabelText(const TreemapRect& r, double clearBelow, const QFontMetricsF& fm)
{
    if (!treemapShowsLabel(r) || !r.node)
        return {};
    // A small folder's children start just under its edge, where its own
    // name is written: theirs would be printed over it.
    if (r.depth != 1 && r.rect.top() + labelOffset(r).y() < clearBelow)
        return {};
    // The offset on the left and 2 points on the right are kept free: a 100 wide top-level
    // rectangle leaves 100 − 9 − 2 = 89 for its name.
    const double room = r.rect.width() - labelOffset(r).x() - 2;
    return fm.elidedText(r.node->name(), Qt::ElideRight, std::max(0.0, room));
}

void paintTreemapBase(QPainter& p, const TreemapLayout& layout, const QFont& font)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const TreemapRect& r : layout.rects) {
        const double radius = cornerRadius(r);
        p.setBrush(r.color.toColor());
        p.drawRoundedRect(r.rect, radius, radius);
    }
    QFont topFont = font;
    topFont.setPixelSize(13);
    topFont.setWeight(QFont::Medium);
    QFont childFont = font;
    childFont.setPixelSize(11);
    childFont.setWeight(QFont::Normal);
    const QColor topInk = QColor::fromRgbF(0, 0, 0, 0.78f);
    const QColor childInk = QColor::fromRgbF(0, 0, 0, 0.6f);
    const QFontMetricsF topMetrics(topFont), childMetrics(childFont);
    // Each top-level rectangle comes before its children in `rects`.
    double clearBelow = -1e9;
    for (const TreemapRect& r : layout.rects) {
        const bool top = r.depth == 1;
        // With a top edge at 10 and a font height of 16, this gives 10 + 6 + 16 = 32; a child at
        // 24 would start its text at 28 and stays unlabelled. A folder without a label of its own
        // resets the limit, so its children are not held back by the previous folder's.
        if (top)
            clearBelow = treemapShowsLabel(r) ? r.rect.top() + labelOffset(r).y() + topMetrics.height() : -1e9;
        const QString text = treemapLabelText(r, clearBelow, top ? topMetrics : childMetrics);
        if (text.isEmpty())
            continue;
        p.setFont(top ? topFont : childFont);
        p.setPen(top ? topInk : childInk);
        // One line from the top leading corner, ending in "…" where it
        // doesn't fit; the clip stays 2 points inside the rectangle's sides.
        p.setClipRect(r.rect.adjusted(2, 0, -2, 0));
        const QPointF origin = r.rect.topLeft() + labelOffset(r);
        // The text is already shortened to fit, so the box is simply wider than needed and the
        // clip does the bounding.
        p.drawText(QRectF(origin, QSizeF(1e6, r.rect.height())), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text);
    }
    p.restore();
}

const TreemapRect* treemapHoverRect(const TreemapLayout& layout, const FileNode* hovered)
{
    // A rectangle may have no node, and a null item must not match it.
    if (!hovered)
        return nullptr;
    for (auto it = layout.rects.rbegin(); it != layout.rects.rend(); ++it)
        if (it->node == hovered)
            return &*it;
    return nullptr;
}

void paintTreemapOverlay(QPainter& p, const TreemapLayout& layout, const FileNode* hovered, const ChartMarks* marks)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (marks && !marks->isEmpty()) {
        for (const TreemapRect& r : layout.rects) {
            // Every rectangle of a marked node is outlined, while hover picks a single one.
            auto it = marks->constFind(r.node);
            if (it == marks->constEnd())
                continue;
            const QColor ink =
                *it == Verdict::Safe ? QColor::fromRgbF(0.1f, 0.7f, 0.3f, 1.0f) : QColor(255, 149, 0);
            strokeOutline(p, r, ink, 2.5);
        }
    }
    if (const TreemapRect* h = treemapHoverRect(layout, hovered)) {
        // A grandchild also gets a fainter outline round its top-level folder, drawn first so that
        // its own stays on top.
        if (h->depth == 2) {
            for (const TreemapRect& t : layout.tops) {
                if (t.node == h->top) {
                    strokeOutline(p, t, QColor::fromRgbF(0, 0, 0, 0.25f), 1.5);
                    break;
                }
            }
        }
        strokeOutline(p, *h, QColor::fromRgbF(0, 0, 0, 0.55f), 2);
    }
    p.restore();
}

}  // namespace korvane
