/*
 * Turns a folder's children and grandchildren into inset, coloured rectangles and keeps the last
 * cached result in one slot. build() turns sizes into areas, places them with squarify(), then
 * repeats both steps inside each top-level folder with enough room. cached() wraps build() and
 * fills the slot that latest() reads and clearCache() empties. topColor() works out a palette
 * index without a layout, so its counting must stay in step with build()'s, and hit() depends on
 * the order in which build() appends rectangles.
 */
#include "model/charts/TreemapLayout.h"

#include <algorithm>
#include <limits>

namespace korvane {

namespace {

// The one process-wide slot: a redraw at an unchanged focus, integer size
// and tree version does no layout work, and a new chart view for the same
// focus finds the previous layout.
struct CacheSlot {
    QString key;
    std::shared_ptr<const TreemapLayout> layout;
};
CacheSlot& slot()
{
    static CacheSlot s;
    return s;
}

using Items = std::vector<std::pair<FileNode*, double>>;

// Children in tree order (largest first) with their areas, skipping empty
// ones and ending at the first whose area is under `minArea`.
Items areasOf(const FileNode* folder, double boxArea, double minArea)
{
    Items items;
    // Needs a folder size above 0, which build() checks before both of its calls. The scale uses
    // the folder's whole size, so children that are left out leave their share of the box empty
    // instead of enlarging the others. With 1000 bytes in a box of 50000 square points, a byte is
    // worth 50 points.
    const double scale = boxArea / double(folder->size);
    for (FileNode* child : folder->children()) {
        if (child->size <= 0)
            continue;
        const double area = double(child->size) * scale;
        // Stopping is right only while children come largest first; in an unsorted list this would
        // also drop big children that follow a small one.
        if (area < minArea)
            break;
        items.emplace_back(child, area);
    }
    return items;
}

}  // namespace

const std::array<ChartRgb, 8>& TreemapLayout::palette()
{
    static const std::array<ChartRgb, 8> colours = [] {
        const int raw[8][3] = {{127, 176, 242}, {183, 154, 242}, {236, 143, 200}, {243, 200, 115},
                               {172, 220, 130}, {121, 214, 198}, {242, 163, 127}, {143, 205, 235}};
        std::array<ChartRgb, 8> out{};
        for (int i = 0; i < 8; ++i)
            out[size_t(i)] = {raw[i][0] / 255.0, raw[i][1] / 255.0, raw[i][2] / 255.0};
        return out;
    }();
    return colours;
}

ChartRgb TreemapLayout::syntheticColor()
{
    return {196 / 255.0, 199 / 255.0, 204 / 255.0};
}

ChartRgb TreemapLayout::tint(const ChartRgb& c, const FileNode* node)
{
    // The hash wraps as unsigned arithmetic, and going through uint8_t makes bytes above 127 count
    // the same whether char is signed or not, so a name keeps its shade. An empty name leaves
    // 5381, whose remainder by 3 is 2, giving 0.44. With 0.28 a channel of 0.5 becomes 0.64.
    uint32_t h = 5381;
    for (char ch : node->nameBytes())
        h = (h * 33u) ^ uint32_t(uint8_t(ch));
    const double e = 0.28 + 0.08 * double(h % 3);
    return {c.r + (1 - c.r) * e, c.g + (1 - c.g) * e, c.b + (1 - c.b) * e};
}

// Gathers items into a strip for as long as the worst side ratio in it does not grow, then
// layRow() places the strip and shrinks the free rectangle. Areas 6, 6, 4 in a 6 x 4 rectangle:
// the second 6 improves the worst ratio from 2.67 to 1.5 and joins; the 4 would raise it to 4, so
// both sixes are laid as a column 3 wide, each 2 high, and the 4 starts a new strip in the
// remaining 3 x 4.
std::vector<TreemapLayout::Placed> TreemapLayout::squarify(const Items& items, const QRectF& rect)
{
    std::vector<Placed> out;
    out.reserve(items.size());
    double fx = rect.x(), fy = rect.y(), fw = rect.width(), fh = rect.height();
    Items row;
    double sum = 0;

    auto layRow = [&] {
        if (sum > 0) {
            // The strip runs along the shorter free side. Its thickness is its area divided by
            // that side, capped at the free extent; each item's length then comes from the capped
            // thickness, so it keeps its area.
            if (fw >= fh) {
                // A column along the free rectangle's left edge.
                const double t = std::min(sum / fh, fw);
                double y = fy;
                for (const auto& [node, area] : row) {
                    const double h = t > 0 ? area / t : 0;
                    out.push_back({node, QRectF(fx, y, t, h)});
                    y += h;
                }
                fx += t;
                fw = std::max(fw - t, 0.0);
            } else {
                // A row along the top edge.
                const double t = std::min(sum / fw, fh);
                double x = fx;
                for (const auto& [node, area] : row) {
                    const double w = t > 0 ? area / t : 0;
                    out.push_back({node, QRectF(x, fy, w, t)});
                    x += w;
                }
                fy += t;
                fh = std::max(fh - t, 0.0);
            }
        }
        row.clear();
        sum = 0;
    };

    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const auto& item : items) {
        const double a = item.second;
        const double side = std::min(fw, fh);
        if (row.empty()) {
            row.push_back(item);
            sum = a;
            continue;
        }
        const double s = sum, s2 = s + a;
        // The first and last items stand for the whole strip: with areas in falling order they are
        // its largest and smallest, and the worst ratio belongs to one of them.
        const double first = row.front().second, last = row.back().second;
        const double w2 = side * side;
        const double worstNew = (a > 0 && s2 > 0) ? std::max(w2 * first / (s2 * s2), (s2 * s2) / (w2 * a)) : inf;
        const double worstOld = (s > 0 && last > 0) ? std::max(w2 * first / (s * s), (s * s) / (w2 * last)) : inf;
        if (worstOld >= worstNew) {  // false when worstNew is NaN
            row.push_back(item);
            sum = s2;
        } else {
            layRow();
            row.push_back(item);
            sum = a;
        }
    }
    // The loop lays a strip only when the next item does not fit it, so the last one is still
    // waiting here. Without items the sum is 0 and nothing is placed.
    layRow();
    return out;
}

TreemapLayout TreemapLayout::build(TreeHandle tree, FileNode* focus, const QRectF& bounds)
{
    TreemapLayout out;
    out.bounds = bounds;
    out.tree = std::move(tree);
    out.focus = focus;
    const QRectF inner = bounds.adjusted(1.5, 1.5, -1.5, -1.5);
    // A layout returned here has no rectangles but still carries its focus, bounds and tree.
    if (!focus || focus->size <= 0 || inner.width() <= 0 || inner.height() <= 0)
        return out;

    const std::vector<Placed> top =
        squarify(areasOf(focus, inner.width() * inner.height(), kTopMinArea), inner);
    // One allocation up front: growing a vector of thousands of rectangles
    // step by step cost about a third of the build in the benchmark.
    out.rects.reserve(top.size() + kRectCap);
    out.tops.reserve(top.size());
    for (size_t i = 0; i < top.size(); ++i) {
        FileNode* node = top[i].node;
        // Neighbours each give up 1.5 points, which leaves a gap of 3 between them.
        const QRectF r = top[i].rect.adjusted(1.5, 1.5, -1.5, -1.5);
        if (r.width() < 1 || r.height() < 1)
            continue;  // still uses up its palette index
        const ChartRgb colour = node->isSynthetic() ? syntheticColor() : palette()[i % 8];
        const TreemapRect topRect{node, r, 1, node, colour};
        out.rects.push_back(topRect);
        out.tops.push_back(topRect);

        if (!node->isDirectory() || node->childCount() == 0 || node->size <= 0)
            continue;
        // A folder under 60 points in either direction gets a plain margin of 6 instead of the
        // header band. One of 100 x 80 keeps a box of 88 x 50 for its children: 12 off the width,
        // 24 + 6 off the height.
        const double header = (r.width() >= 60 && r.height() >= 60) ? 24 : 6;
        const QRectF box(r.x() + 6, r.y() + header, r.width() - 12, r.height() - header - 6);
        if (box.width() < 12 || box.height() < 12)
            continue;
        for (const Placed& p : squarify(areasOf(node, box.width() * box.height(), kChildMinArea), box)) {
            // Depth-1 rectangles are always added; the cap only stops grandchildren.
            if (out.rects.size() >= kRectCap)
                break;
            const QRectF cr = p.rect.adjusted(1, 1, -1, -1);
            if (cr.width() < 3 || cr.height() < 3)
                continue;
            out.rects.push_back({p.node, cr, 2, node, tint(colour, p.node)});
        }
    }
    return out;
}

std::shared_ptr<const TreemapLayout> TreemapLayout::latest()
{
    return slot().layout;
}

std::optional<ChartRgb> TreemapLayout::topColor(const FileNode* focus, const FileNode* child)
{
    if (!focus || !child || child->parent != focus || child->size <= 0)
        return std::nullopt;
    if (child->isSynthetic())
        return syntheticColor();
    // Only children with a size are counted, because areasOf() skips the others; that makes i the
    // same index build() uses. The tenth such child has i = 9 and takes palette entry 1.
    size_t i = 0;
    for (const FileNode* c : focus->children()) {
        if (c == child)
            return palette()[i % 8];
        if (c->size > 0)
            ++i;
    }
    return std::nullopt;
}

const TreemapRect* TreemapLayout::hit(QPointF p) const
{
    // Backwards, because a folder's rectangle is stored before those of the grandchildren inside
    // it; a forward search would stop at the folder each time.
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        const QRectF& r = it->rect;
        if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom())
            return &*it;
    }
    return nullptr;
}

// Sizes that differ only in their fraction share a key: going from 800.2 to 800.9 wide keeps the
// layout built for 800.2.
QString TreemapLayout::cacheKey(quintptr focusIdentity, QSizeF size, int64_t version)
{
    return QString::number(focusIdentity) + QLatin1Char('|') + QString::number(int64_t(size.width())) +
           QLatin1Char('x') + QString::number(int64_t(size.height())) + QLatin1Char('|') +
           QString::number(version);
}

std::shared_ptr<const TreemapLayout> TreemapLayout::cached(const TreeHandle& tree, FileNode* focus,
                                                           QSizeF size, int64_t version)
{
    // The slot's layout holds its tree, so a focus pointer in the key can
    // never be a recycled address from a freed scan.
    const QString key = cacheKey(quintptr(focus), size, version);
    CacheSlot& s = slot();
    // The tree is compared too, since the key does not name it: a null focus gives identity 0 in
    // any tree, and versions of two trees can coincide.
    if (s.layout && s.key == key && s.layout->tree == tree)
        return s.layout;
    const QRectF bounds(0, 0, size.width(), size.height());
    // Built before the slot changes, so if build() throws, the old key and layout still belong
    // together. Holders of the old pointer keep their layout.
    s.layout = std::make_shared<const TreemapLayout>(build(tree, focus, bounds));
    s.key = key;
    return s.layout;
}

void TreemapLayout::clearCache()
{
    slot() = CacheSlot{};
}

}  // namespace korvane
