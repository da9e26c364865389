/*
 * Checks the nested-rectangle chart's layout and the stored form of the chart style.
 * TreemapLayout::build() places the focus's children and, inside each folder with enough room,
 * that folder's children; tops holds the first level and rects both, in drawing order. squarify()
 * and tint() are also called directly, with areas and colours easy to follow by hand. hit()
 * searches a finished layout, and cached() keeps one in a single slot that outlives a call, so its
 * test clears the slot before and after.
 */
#include "model/state/ChartStyle.h"
#include "model/charts/TreemapLayout.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <set>
#include <span>

using namespace korvane;
using korvane::test::TreeBuilder;

namespace {
// Null means that the node got no rectangle, which several tests expect. The pointer leads into
// l.rects, so it can be compared with what hit() returns, and it is valid only as long as the
// layout is.
const TreemapRect* rectOf(const TreemapLayout& l, const FileNode* node)
{
    for (const TreemapRect& r : l.rects)
        if (r.node == node)
            return &r;
    return nullptr;
}

void expectRect(const QRectF& got, const QRectF& want)
{
    EXPECT_NEAR(got.x(), want.x(), 1e-9);
    EXPECT_NEAR(got.y(), want.y(), 1e-9);
    EXPECT_NEAR(got.width(), want.width(), 1e-9);
    EXPECT_NEAR(got.height(), want.height(), 1e-9);
}
}  // namespace

TEST(TreemapLayout, EmptyCases)
{
    // Either there is no size to share out, or the margins use up the bounds: a lone top is 6
    // smaller than the bounds on each axis, so 3 × 3 or a height of 2 leaves nothing.
    TreeBuilder zero("/r");
    zero.file("a", 0);
    zero.finish();
    TreeBuilder some("/r");
    some.file("a", 10);
    some.finish();
    struct Case {
        const char* name;
        TreeBuilder* b;
        QRectF bounds;
    } cases[] = {
        {"focus of size 0", &zero, QRectF(0, 0, 300, 200)},
        {"bounds 3 x 3", &some, QRectF(0, 0, 3, 3)},
        {"no height", &some, QRectF(0, 0, 300, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TreemapLayout l = TreemapLayout::build(c.b->tree, c.b->root, c.bounds);
        EXPECT_TRUE(l.rects.empty());
        EXPECT_TRUE(l.tops.empty());
        EXPECT_EQ(l.bounds, c.bounds);
        // The point lies inside all three bounds, so a null result comes from the missing
        // rectangles.
        EXPECT_EQ(l.hit(QPointF(1.6, 1.6)), nullptr);
    }
}

TEST(TreemapLayout, SquarifyTwoEqualItemsFormOneColumn)
{
    TreeBuilder b("/r");
    // The areas come from the pairs and not from the nodes' sizes, so finish() isn't needed. One
    // item alone would be 50 × 100 and both stacked are 100 × 50 each; the proportions are equally
    // good, and the expected result lets the second item join the column.
    FileNode* a = b.file("a", 1);
    FileNode* c = b.file("c", 1);
    const auto out = TreemapLayout::squarify({{a, 5000}, {c, 5000}}, QRectF(0, 0, 100, 100));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].node, a);
    expectRect(out[0].rect, QRectF(0, 0, 100, 50));
    expectRect(out[1].rect, QRectF(0, 50, 100, 50));
}

TEST(TreemapLayout, SquarifyKeepsOrderAndExactAreas)
{
    TreeBuilder b("/r");
    std::vector<std::pair<FileNode*, double>> items;
    const double areas[] = {6, 6, 4, 3, 2, 2, 1};  // the classic example, scaled to a 6 x 4 box
    // The areas add up to 24 × 100 = 2400, exactly the 60 × 40 box. The two sixes make a column
    // 1200 / 40 = 30 wide with cells 30 × 20. Adding the four would widen it to 40 and flatten
    // that cell to 40 × 10, so a new row starts instead.
    for (double a : areas)
        items.emplace_back(b.file(QStringLiteral("f%1").arg(items.size()), 1), a * 100);
    const auto out = TreemapLayout::squarify(items, QRectF(0, 0, 60, 40));
    ASSERT_EQ(out.size(), items.size());
    double total = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].node, items[i].first);
        EXPECT_NEAR(out[i].rect.width() * out[i].rect.height(), items[i].second, 1e-6);
        // The box is widened by a hair because rounding can push an edge just past it.
        EXPECT_TRUE(QRectF(0, 0, 60, 40).adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(out[i].rect));
        total += items[i].second;
    }
    EXPECT_NEAR(total, 2400, 1e-9);
    // The first row is a column of the two sixes along the left edge.
    expectRect(out[0].rect, QRectF(0, 0, 30, 20));
    expectRect(out[1].rect, QRectF(0, 20, 30, 20));
}

// The top level stops at the first child under 16 square points, even when
// later children would be bigger; zero-size children are skipped silently.
TEST(TreemapLayout, TopLevelThresholdStopsTheWalk)
{
    TreeBuilder b("/r");
    FileNode* big = b.file("big", 5000);
    FileNode* empty = b.file("empty", 0);
    FileNode* mid = b.file("mid", 3000);
    FileNode* small = b.file("small", 10);  // area 10000 × 10/9010 ≈ 11 < 16
    FileNode* late = b.file("late", 1000);
    b.finish();
    FileNode* order[] = {big, empty, mid, small, late};
    // Set after finish(), so that the walk really meets small before late. At 1000 / 9010 of the
    // area late would get about 1110 square points, so its absence is due to the stop and not to
    // its own size.
    b.tree->setChildren(b.root, std::span<FileNode* const>(order, 5));
    const TreemapLayout l = TreemapLayout::build(b.tree, b.root, QRectF(0, 0, 103, 103));
    ASSERT_EQ(l.tops.size(), 2u);
    EXPECT_EQ(l.tops[0].node, big);
    EXPECT_EQ(l.tops[1].node, mid);
    EXPECT_EQ(rectOf(l, late), nullptr);
    EXPECT_EQ(rectOf(l, small), nullptr);
}

TEST(TreemapLayout, GrandchildThresholdIs40)
{
    // One folder filling the layout: rectangle 76 × 94, header 24, child box
    // 64 × 64 = 4096 square points for 4098 bytes. A 41-byte child gets
    // about 40.98 square points, a 39-byte one about 38.98.
    TreeBuilder b("/r");
    for (int i = 0; i < 99; ++i)
        b.file(QStringLiteral("d/k%1").arg(i), 41);
    FileNode* under = b.file("d/under", 39);
    b.finish();
    const TreemapLayout l = TreemapLayout::build(b.tree, b.root, QRectF(0, 0, 82, 100));
    ASSERT_EQ(l.tops.size(), 1u);
    expectRect(l.tops[0].rect, QRectF(3, 3, 76, 94));
    EXPECT_EQ(l.rects.size(), 1u + 99u);
    EXPECT_EQ(rectOf(l, under), nullptr);
    // The folder's own rectangle is let through by its depth, since it encloses the child box.
    for (const TreemapRect& r : l.rects)
        EXPECT_TRUE(QRectF(9, 27, 64, 64).contains(r.rect) || r.depth == 1);
}

// Header band and child box of a folder that fills the whole layout: the
// bounds are the folder's rectangle plus 3 on each axis for both insets.
TEST(TreemapLayout, HeaderBandAndChildBox)
{
    // The header band is 24 high at 60 × 60 but 6 as soon as one side is 59. The child box loses
    // the band at the top and 6 on the other three sides: 60 × 60 leaves 48 × 30, and the child in
    // it is 46 × 28 at (10, 28).
    struct Case {
        double w, h;
        bool children;
        double header;
    } cases[] = {
        {59, 200, true, 6}, {60, 60, true, 24}, {200, 59, true, 6},
        {30, 23, false, 6},  // child box 18 × 11: too low
        {30, 24, true, 6},   // 18 × 12
        {17, 100, false, 6}, // child box 5 wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.w).arg(c.h).toStdString());
        TreeBuilder b("/r");
        b.file("d/only", 100);
        b.finish();
        const TreemapLayout l = TreemapLayout::build(b.tree, b.root, QRectF(0, 0, c.w + 6, c.h + 6));
        ASSERT_EQ(l.tops.size(), 1u);
        expectRect(l.tops[0].rect, QRectF(3, 3, c.w, c.h));
        const TreemapRect* child = rectOf(l, b.find("d/only"));
        // A child is expected just where the box has room, so finding one in a box that is too
        // small fails as well.
        ASSERT_EQ(child != nullptr, c.children);
        if (child) {
            // The grandchild fills the child box, inset by 1.
            expectRect(child->rect, QRectF(3 + 6 + 1, 3 + c.header + 1, c.w - 12 - 2, c.h - c.header - 6 - 2));
            EXPECT_EQ(child->depth, 2);
            EXPECT_EQ(child->top, b.find("d"));
        }
    }
}

TEST(TreemapLayout, FilesAndEmptyFoldersShowNoChildren)
{
    TreeBuilder b("/r");
    b.file("file", 500);
    b.file("zero/x", 0);
    b.dir("none");
    b.finish();
    // The sizes are set by hand after finish(), which gives the folder a rectangle of its own
    // although nothing in it can be drawn. The folder none keeps size 0 and gets no rectangle, so
    // two remain.
    b.find("zero")->size = 500;  // a folder whose children are all empty
    b.root->size = 1000;
    const TreemapLayout l = TreemapLayout::build(b.tree, b.root, QRectF(0, 0, 400, 300));
    EXPECT_EQ(l.tops.size(), 2u);
    EXPECT_EQ(l.rects.size(), 2u);
}

TEST(TreemapLayout, ColoursFollowThePlacementIndex)
{
    TreeBuilder b("/r");
    // Falling sizes, 1000 down to 991, put the files in a known order, with f9 as child 9.
    for (int i = 0; i < 10; ++i)
        b.file(QStringLiteral("f%1").arg(i), 1000 - i);
    b.finish();
    FileNode* synth = b.root->child(9);
    synth->setIsSynthetic(true);
    const TreemapLayout l = TreemapLayout::build(b.tree, b.root, QRectF(0, 0, 800, 600));
    ASSERT_EQ(l.tops.size(), 10u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(l.tops[i].color, TreemapLayout::palette()[i % 8]);
    EXPECT_EQ(l.tops[8].color, l.tops[0].color);  // the ninth repeats the first
    // By its index this one would get palette entry 9 % 8 = 1, but the synthetic colour takes
    // precedence.
    EXPECT_EQ(l.tops[9].color, TreemapLayout::syntheticColor());
    EXPECT_NEAR(TreemapLayout::palette()[0].r * 255, 127, 1e-9);
    EXPECT_NEAR(TreemapLayout::palette()[7].b * 255, 235, 1e-9);
}

TEST(TreemapLayout, GrandchildTint)
{
    TreeBuilder b("/r");
    FileNode* abc = b.file("abc", 1);
    // The tint moves each channel towards white by a share picked from the name. Here the share is
    // 0.44: red goes from 127 to 127 + 128 × 0.44 = 183.3.
    const ChartRgb t = TreemapLayout::tint(TreemapLayout::palette()[0], abc);
    EXPECT_NEAR(t.r * 255, 183.3, 0.05);
    EXPECT_NEAR(t.g * 255, 210.8, 0.05);
    EXPECT_NEAR(t.b * 255, 247.7, 0.05);

    FileNode* unnamed = b.tree->makeNode(std::string_view(), 1, false, 0);
    // Starting from black, the result is the share itself. 5381 % 3 = 2 picks the third step, 0.28
    // + 2 × 0.08 = 0.44.
    const ChartRgb blank = TreemapLayout::tint({0, 0, 0}, unnamed);  // h = 5381: e = 0.44
    EXPECT_NEAR(blank.r, 0.44, 1e-12);

    // The three steps, picked by the name hash modulo 3.
    std::set<long> steps;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) {
        const ChartRgb s = TreemapLayout::tint({0, 0, 0}, b.file(QLatin1String(name), 1));
        // Rounded to whole hundredths, so that equal steps collapse into one entry of the set.
        steps.insert(std::lround(s.r * 100));
    }
    EXPECT_EQ(steps, (std::set<long>{28, 36, 44}));
}

// Grandchildren stop once 6000 rectangles exist; later folders keep their own rectangle.
TEST(TreemapLayout, RectangleCap)
{
    // Each file gets roughly 1600 square points of the 4000 × 4000 area, far above the limit of
    // 40, so the cap alone can leave files out. The sixth folder's own rectangle is number 5006,
    // which leaves room for 994 of its files.
    TreeBuilder b("/r");
    for (int f = 0; f < 10; ++f)
        for (int i = 0; i < 1000; ++i)
            b.file(QStringLiteral("d%1/f%2").arg(f).arg(i), 100);
    b.finish();
    const TreemapLayout l = TreemapLayout::build(b.tree, b.root, QRectF(0, 0, 4000, 4000));
    ASSERT_EQ(l.tops.size(), 10u);
    std::map<const FileNode*, int> perTop;
    for (const TreemapRect& r : l.rects)
        if (r.depth == 2)
            ++perTop[r.top];
    // Five folders in full (5 + 5000), the sixth cut at 6000, four more tops after it.
    EXPECT_EQ(l.rects.size(), 6004u);
    EXPECT_EQ(perTop[l.tops[0].node], 1000);
    EXPECT_EQ(perTop[l.tops[4].node], 1000);
    EXPECT_EQ(perTop[l.tops[5].node], 994);
    EXPECT_EQ(perTop.count(l.tops[6].node), 0u);
    EXPECT_EQ(perTop.count(l.tops[9].node), 0u);
    // Drawing order: each top followed directly by its own grandchildren.
    const FileNode* currentTop = nullptr;
    for (const TreemapRect& r : l.rects) {
        if (r.depth == 1)
            currentTop = r.node;
        else
            EXPECT_EQ(r.top, currentTop);
    }
}

TEST(TreemapLayout, HitTesting)
{
    TreeBuilder b("/r");
    b.file("A/x", 500);
    b.file("A/y", 500);
    b.file("B/z", 1000);
    b.finish();
    const TreemapLayout l = TreemapLayout::build(b.tree, b.root, QRectF(0, 0, 403, 203));
    // A: (3, 3, 197, 197) with x and y stacked in its child box; B beside it.
    const TreemapRect* a = rectOf(l, b.find("A"));
    const TreemapRect* x = rectOf(l, b.find("A/x"));
    const TreemapRect* y = rectOf(l, b.find("A/y"));
    const TreemapRect* bRect = rectOf(l, b.find("B"));
    // The rows below dereference these pointers, so a missing rectangle has to end the test here.
    ASSERT_TRUE(a && x && y && bRect);
    // Between the two grandchildren, whichever way they were placed.
    const QPointF between = y->rect.left() >= x->rect.right()
                                ? QPointF((x->rect.right() + y->rect.left()) / 2, x->rect.center().y())
                                : QPointF(x->rect.center().x(), (x->rect.bottom() + y->rect.top()) / 2);
    // A ends at 3 + 197 = 200 and B starts at 203, so this is 201.5.
    const double gapX = (a->rect.right() + bRect->rect.left()) / 2;  // between the two tops
    // A point inside a grandchild also lies in its top, and the grandchild has to win; the top
    // answers for its band and gaps. Left and top edges belong to a rectangle, while the right
    // edge does not. Results are compared as pointers, so hit() must return the entry in l.rects
    // itself.
    struct Row {
        const char* what;
        QPointF p;
        const TreemapRect* expected;
    } rows[] = {
        {"inside a grandchild", x->rect.center(), x},
        {"grandchild's own top-left corner", x->rect.topLeft(), x},
        {"gap between grandchildren", between, a},
        {"header band", QPointF(a->rect.center().x(), a->rect.top() + 2), a},
        {"gap between tops", QPointF(gapX, 100), nullptr},
        {"outer margin", QPointF(1, 1), nullptr},
        {"top's right edge is outside", QPointF(a->rect.right(), a->rect.top() + 2), nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(l.hit(r.p), r.expected);
    }
}

TEST(TreemapLayout, CacheKeyAndSlot)
{
    // Both lengths are cut to whole points, not rounded: 812.6 becomes 812.
    EXPECT_EQ(TreemapLayout::cacheKey(17, QSizeF(812.6, 540.2), 7), "17|812x540|7");

    TreeBuilder b("/r");
    b.file("A/x", 500);
    b.file("B", 500);
    b.finish();
    // The slot may still hold a layout from an earlier call, so the test starts by emptying it.
    TreemapLayout::clearCache();
    const auto first = TreemapLayout::cached(b.tree, b.root, QSizeF(812.9, 540.2), 1);
    const auto same = TreemapLayout::cached(b.tree, b.root, QSizeF(812.1, 540.7), 1);
    EXPECT_EQ(first, same);  // the key truncates: no new layout
    // The shared layout keeps the exact bounds of the first request, so a later caller can get one
    // that differs from its own size by less than a point on each axis.
    EXPECT_EQ(first->bounds, QRectF(0, 0, 812.9, 540.2));
    // From here each request changes one part of the key, first the version, then the focus, then
    // the width from 812 to 813, and each must give a new layout.
    const auto newVersion = TreemapLayout::cached(b.tree, b.root, QSizeF(812.1, 540.7), 2);
    EXPECT_NE(newVersion, first);
    const auto otherFocus = TreemapLayout::cached(b.tree, b.find("A"), QSizeF(812.1, 540.7), 2);
    EXPECT_NE(otherFocus, newVersion);
    EXPECT_EQ(otherFocus->tops.front().node, b.find("A/x"));
    const auto wider = TreemapLayout::cached(b.tree, b.find("A"), QSizeF(813, 540.7), 2);
    EXPECT_NE(wider, otherFocus);
    // One slot: going back to the first key builds again.
    EXPECT_NE(TreemapLayout::cached(b.tree, b.root, QSizeF(812.9, 540.2), 1), first);
    TreemapLayout::clearCache();
}

TEST(ChartStyle, StoredValues)
{
    // The stored form is a JSON string, quotes included. Anything else falls back to the treemap:
    // empty data, a bare word, an unknown name, an array, or extra text after a valid string.
    struct Case {
        QByteArray stored;
        ChartStyle expected;
    } cases[] = {
        {"\"circular\"", ChartStyle::Circular},
        {"\"treemap\"", ChartStyle::Treemap},
        {"", ChartStyle::Treemap},
        {"circular", ChartStyle::Treemap},  // not JSON
        {"\"sunburst\"", ChartStyle::Treemap},
        {"[\"circular\"]", ChartStyle::Treemap},
        {"\"circular\",\"x\"", ChartStyle::Treemap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(decodeChartStyle(c.stored), c.expected);
    }
    // Needed besides the table above, because a wrongly encoded treemap would be hidden by the
    // fallback but a wrongly encoded circular style would not.
    for (ChartStyle s : {ChartStyle::Circular, ChartStyle::Treemap})
        EXPECT_EQ(decodeChartStyle(encodeChartStyle(s)), s);
    EXPECT_EQ(encodeChartStyle(ChartStyle::Circular), "\"circular\"");
}
