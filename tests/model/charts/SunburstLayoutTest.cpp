/*
 * Checks the ring chart's layout: how a folder tree becomes angular segments, how these are
 * coloured and which one lies under a point. The tests build a small tree, call finish() and pass
 * it to SunburstLayout::build(), which gives a depth-first list of segments and a table of colours
 * by node. SunGeometry separately turns a centre, radius and ring count into ring edges, and hit()
 * needs both to find a segment. Expected angles are radians, worked out from each item's share of
 * the focus's size.
 */
#include "model/charts/SunburstLayout.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace korvane;
using korvane::test::TreeBuilder;

namespace {
constexpr double kTwoPi = 6.283185307179586;

// A null focus means the root. The depth of 6 matches the six rings that the hit tests give
// SunGeometry.
SunburstLayout layoutOf(TreeBuilder& b, FileNode* focus = nullptr, int depth = 6)
{
    return SunburstLayout::build(b.tree, focus ? focus : b.root, depth);
}

int countRest(const SunburstLayout& l)
{
    return int(std::count_if(l.segments.begin(), l.segments.end(), [](const SunSegment& s) { return s.isRest(); }));
}
}  // namespace

// ---- Ring geometry -----------------------------------------------------

TEST(SunGeometry, RingEdgesForSixRingsOfRadius200)
{
    // The hole takes 26 % of the radius, 0.26 × 200 = 52, and six rings of shrinking width, from
    // 35.88 down to 17.09, share the other 148. Index 0 is the hole, so a segment's depth is the
    // index of its ring.
    const SunGeometry g(QPointF(250, 250), 200, 6);
    ASSERT_EQ(g.radii.size(), 7u);
    EXPECT_DOUBLE_EQ(g.radius, 200);
    EXPECT_NEAR(g.innerRadius, 52, 1e-9);
    const double edges[] = {52, 87.88, 117.29, 142.21, 163.83, 182.91, 200};
    EXPECT_EQ(g.radii[0].first, 0);
    EXPECT_NEAR(g.radii[0].second, 52, 1e-9);
    for (int j = 1; j <= 6; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(g.radii[size_t(j)].first, edges[j - 1], 0.01);
        EXPECT_NEAR(g.radii[size_t(j)].second, edges[j], 0.01);
        // Rings are contiguous: each starts exactly where the previous one ends.
        EXPECT_EQ(g.radii[size_t(j)].first, g.radii[size_t(j - 1)].second);
    }
    EXPECT_EQ(g.radii[6].second, 200);  // the last ring ends exactly at R
}

TEST(SunGeometry, SmallRadiusUsesFloorOf40)
{
    // The radius of 10 is raised to 40 before anything is derived from it, so the hole is 0.26 ×
    // 40 = 10.4 and not 2.6.
    const SunGeometry g(QPointF(0, 0), 10, 6);
    EXPECT_EQ(g.radius, 40);
    EXPECT_NEAR(g.innerRadius, 10.4, 1e-9);
    EXPECT_EQ(g.radii.back().second, 40);

    const SunGeometry one(QPointF(0, 0), 100, 1);
    ASSERT_EQ(one.radii.size(), 2u);
    EXPECT_NEAR(one.radii[1].first, 26, 1e-9);
    EXPECT_EQ(one.radii[1].second, 100);
}

// ---- Segments ------------------------------------------------------------

TEST(SunburstLayout, SegmentsAreDepthFirstAndProportional)
{
    // The root holds 1000 bytes, so A with 600 spans 0 to 0.6 of the turn and B the remainder. A's
    // children begin again at A's own start angle, and they are listed before B.
    TreeBuilder b("/r");
    b.file("A/x", 400);
    b.file("A/y", 200);
    b.file("B", 400);
    b.finish();
    const SunburstLayout l = layoutOf(b);
    ASSERT_EQ(l.segments.size(), 4u);
    EXPECT_EQ(l.maxDepth, 6);
    struct Row {
        const char* path;
        int64_t depth;
        double start, end;
        const char* parent;
    } rows[] = {
        {"A", 1, 0, 0.6 * kTwoPi, ""},
        {"A/x", 2, 0, 0.4 * kTwoPi, "A"},
        {"A/y", 2, 0.4 * kTwoPi, 0.6 * kTwoPi, "A"},
        {"B", 1, 0.6 * kTwoPi, kTwoPi, ""},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].path);
        const SunSegment& s = l.segments[i];
        EXPECT_EQ(s.node, b.find(rows[i].path));
        EXPECT_EQ(s.parent, b.find(rows[i].parent));
        EXPECT_EQ(s.depth, rows[i].depth);
        EXPECT_NEAR(s.start, rows[i].start, 1e-12);
        EXPECT_NEAR(s.end, rows[i].end, 1e-12);
        EXPECT_EQ(l.colors.value(s.node), s.color);
    }
    EXPECT_EQ(l.colors.size(), 4);
    EXPECT_FALSE(l.colors.contains(b.root));  // the focus is the centre, not a segment
}

TEST(SunburstLayout, EmptyFocusGivesNothing)
{
    // Two ways of having nothing to divide: a child of size 0, and no children at all.
    TreeBuilder zero("/r");
    zero.file("empty", 0);
    zero.finish();
    TreeBuilder leaf("/r");
    leaf.finish();
    for (TreeBuilder* b : {&zero, &leaf}) {
        const SunburstLayout l = layoutOf(*b);
        EXPECT_TRUE(l.segments.empty());
        EXPECT_TRUE(l.colors.isEmpty());
    }
}

// Lumping of thin children into one rest segment per folder.
TEST(SunburstLayout, RestSegments)
{
    // A child is judged by its angle, size / focus size × 2π. The cases pin both limits from two
    // sides: a child is drawn at 0.00628 rad but not at 0.00314, and undrawn children get a rest
    // when together they span 0.0060 rad but not 0.0020.
    struct Case {
        const char* name;
        std::vector<int64_t> sizes;
        int64_t folderSizeOverride;  // 0: the sum of the children
        int ordinary;
        bool rest;
        int64_t restCount, restSize;
    } cases[] = {
        // 2π/1000 ≈ 0.00628 per child: all drawn.
        {"thousand equal", std::vector<int64_t>(1000, 10), 0, 1000, false, 0, 0},
        // 2π/2000 ≈ 0.00314 per child: none drawn, one rest covers the turn.
        {"two thousand equal", std::vector<int64_t>(2000, 10), 0, 0, true, 2000, 20000},
        // 318 of 1,000,000 bytes is 0.0020 rad: neither drawn nor lumped.
        {"one sliver", {999682, 318}, 0, 1, false, 0, 0},
        // Three slivers add up to 0.0060 rad: a rest of three.
        {"three slivers", {999046, 318, 318, 318}, 0, 1, true, 3, 954},
        // Zero-size children count but span nothing: no rest segment.
        {"zero sizes", {0, 0, 0}, 100, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeBuilder b("/r");
        for (size_t i = 0; i < c.sizes.size(); ++i)
            b.file(QStringLiteral("f%1").arg(i), c.sizes[i]);
        b.finish();
        // Set after finish(), so the focus counts as 100 bytes although its children add up to 0.
        // Otherwise that case would merely repeat the empty focus.
        if (c.folderSizeOverride)
            b.root->size = c.folderSizeOverride;
        const SunburstLayout l = layoutOf(b);
        EXPECT_EQ(int(l.segments.size()) - countRest(l), c.ordinary);
        // Has to stop on a mismatch, because the checks below take segments.back() to be the rest.
        ASSERT_EQ(countRest(l), c.rest ? 1 : 0);
        EXPECT_EQ(l.colors.size(), c.ordinary);  // lumped children get no colour entry
        if (c.rest) {
            const SunSegment& r = l.segments.back();
            EXPECT_TRUE(r.isRest());
            EXPECT_EQ(r.parent, b.root);
            EXPECT_EQ(r.depth, 1);
            EXPECT_EQ(r.restCount, c.restCount);
            EXPECT_EQ(r.restSize, c.restSize);
            EXPECT_EQ(r.color, SunburstLayout::restColor());
            EXPECT_NEAR(r.end, kTwoPi, 1e-9);
            // Null when the rest stands alone, as with two thousand equal children; it then starts
            // at 0. With three slivers the previous segment ends at 0.999046 of the turn.
            const SunSegment* prev = l.segments.size() > 1 ? &l.segments[l.segments.size() - 2] : nullptr;
            EXPECT_NEAR(r.start, prev ? prev->end : 0.0, 1e-12);  // right after the last drawn child
        }
    }
}

TEST(SunburstLayout, RestFollowsTheFolderSubtreeAndSitsOnItsRing)
{
    // Each 600-byte file spans 600 / 2,001,800 × 2π ≈ 0.0019 rad, too thin to draw, but three
    // reach about 0.0056 rad and form a rest. It lies on ring 2, where the files would have been,
    // and comes before B, so a rest need not be the last segment.
    TreeBuilder b("/r");
    b.file("A/big", 1000000);
    for (int i = 0; i < 3; ++i)
        b.file(QStringLiteral("A/s%1").arg(i), 600);
    b.file("B", 1000000);
    b.finish();
    const SunburstLayout l = layoutOf(b);
    // A, A/big, rest of A, B
    ASSERT_EQ(l.segments.size(), 4u);
    EXPECT_EQ(l.segments[0].node, b.find("A"));
    EXPECT_EQ(l.segments[1].node, b.find("A/big"));
    EXPECT_TRUE(l.segments[2].isRest());
    EXPECT_EQ(l.segments[2].parent, b.find("A"));
    EXPECT_EQ(l.segments[2].depth, 2);
    EXPECT_EQ(l.segments[2].restCount, 3);
    EXPECT_EQ(l.segments[3].node, b.find("B"));
}

TEST(SunburstLayout, StopsAtMaxDepthAndSkipsEmptyFolders)
{
    // Each folder on the chain passes all 100 bytes on, so each segment is a full turn and depth
    // alone decides where drawing stops. The empty folder spans 0 and leaves no rest either.
    TreeBuilder b("/r");
    b.file("1/2/3/4/5/6/7/8/deep", 100);
    b.dir("empty");  // size 0: lumped, never descended
    b.finish();
    const SunburstLayout l = layoutOf(b);
    ASSERT_EQ(l.segments.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(l.segments[i].depth, int64_t(i + 1));
    EXPECT_EQ(l.segments[5].node, b.find("1/2/3/4/5/6"));  // drawn, but its children are not
    EXPECT_FALSE(l.colors.contains(b.find("1/2/3/4/5/6/7")));

    const SunburstLayout two = layoutOf(b, nullptr, 2);
    EXPECT_EQ(two.segments.size(), 2u);
    EXPECT_EQ(two.maxDepth, 2);
}

// The one deliberate difference: a child never spans more than what is
// left of its parent's span, so inconsistent sizes can't overlap the rings.
TEST(SunburstLayout, SpanIsClampedToWhatIsLeftOfTheParent)
{
    TreeBuilder b("/r");
    b.file("A/x", 80);
    b.file("A/y", 80);
    b.file("A/z/w", 80);
    b.file("B", 200);
    b.finish();
    FileNode* a = b.find("A");
    // The root keeps its size of 240 + 200 = 440. A now spans 100/440 of the turn, x takes 80/440,
    // and y would need 80/440 where just 20/440 is left.
    a->size = 100;  // its children now add up to 240
    const SunburstLayout l = layoutOf(b);
    const SunSegment* segA = nullptr;
    for (const SunSegment& s : l.segments)
        if (s.node == a)
            segA = &s;
    ASSERT_NE(segA, nullptr);
    // Moves on to each child's end, so a child starting before its predecessor's end fails the
    // check.
    double lastEnd = segA->start;
    for (const SunSegment& s : l.segments) {
        if (s.parent == a) {
            EXPECT_GE(s.start, segA->start - 1e-12);
            EXPECT_LE(s.end, segA->end + 1e-12);
            EXPECT_GE(s.start, lastEnd - 1e-12);  // no overlap with the previous sibling
            lastEnd = s.end;
        }
    }
    // x takes 80 %, y the remaining 20 %, z gets nothing left (so it joins the rest, spanning 0).
    EXPECT_EQ(l.colors.contains(b.find("A/z")), false);
    EXPECT_NEAR(lastEnd, segA->end, 1e-12);
    // Ring 1 is unaffected: B starts where A ends.
    EXPECT_NEAR(l.segments.back().start, segA->end, 1e-12);
}

// ---- Colours -------------------------------------------------------------

TEST(SunburstLayout, StandardColoursFollowDepthAndKind)
{
    TreeBuilder b("/r");
    FileNode* dir = b.dir("d");
    FileNode* file = b.file("f", 1);
    // From ring 1 to ring 6 a folder loses 0.07 saturation and gains 0.035 brightness per ring.
    // Carried on to ring 9 that would give 0.16 and 1.08, so the 0.32 and 1.0 expected there are
    // limits. Files change by 0.03 per ring: on ring 8 saturation would be 0.09 but stops at 0.12,
    // while brightness 0.93 is still on the line.
    struct Row {
        FileNode* node;
        int64_t depth;
        double saturation, brightness;
    } rows[] = {{dir, 1, 0.72, 0.8}, {dir, 6, 0.37, 0.975}, {file, 1, 0.3, 0.72}, {file, 6, 0.15, 0.87},
                {dir, 9, 0.32, 1.0}, {file, 8, 0.12, 0.93}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.depth);
        const QColor c = SunburstLayout::standardColor(r.node, r.depth, 0, 1);
        EXPECT_NEAR(c.hsvSaturationF(), r.saturation, 1e-3);
        EXPECT_NEAR(c.valueF(), r.brightness, 1e-3);
        EXPECT_EQ(c.alphaF(), 1.0f);
    }
    // Hue: the segment's middle as a fraction of the turn, shifted by 0.58.
    EXPECT_NEAR(SunburstLayout::standardColor(dir, 1, 0, kTwoPi).hsvHueF(), 0.08, 1e-3);
    EXPECT_NEAR(SunburstLayout::standardColor(dir, 1, 0, kTwoPi * 0.2).hsvHueF(), 0.68, 1e-3);
    // The last argument is the span, not the end angle: the middle is 0.5 + 0.2 / 2 = 0.6, and
    // adding 0.58 gives 1.18, which wraps to 0.18.
    EXPECT_NEAR(SunburstLayout::standardColor(dir, 3, kTwoPi * 0.5, kTwoPi * 0.2).hsvHueF(), 0.18, 1e-3);
}

TEST(SunburstLayout, SyntheticItemsAreGreyOnEveryRing)
{
    TreeBuilder b("/r");
    b.file("A/x", 500);
    FileNode* hidden = b.file("A/hidden", 500);
    hidden->setIsSynthetic(true);
    FileNode* top = b.file("Other", 400);
    top->setIsSynthetic(true);
    b.finish();
    const SunburstLayout l = layoutOf(b);
    EXPECT_EQ(l.colors.value(hidden), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(l.colors.value(top), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_NE(l.colors.value(b.find("A/x")), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST(SunburstLayout, RecoloredAppliesOverridesWithoutRelayout)
{
    // One 100-byte file spans about 0.0006 rad, too little even for a rest. With forty more the 41
    // files reach about 0.026 rad, so a rest segment exists.
    TreeBuilder b("/r");
    b.file("A", 1000000);
    FileNode* tiny = b.file("tiny", 100);  // lumped
    for (int i = 0; i < 40; ++i)
        b.file(QStringLiteral("t%1").arg(i), 100);
    b.finish();
    const SunburstLayout l = layoutOf(b);
    ASSERT_TRUE(l.segments.back().isRest());

    const SunburstLayout same = l.recolored({});
    EXPECT_EQ(same.colors, l.colors);
    ASSERT_EQ(same.segments.size(), l.segments.size());

    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const SunburstLayout over = l.recolored({{b.find("A"), red}, {tiny, blue}});
    ASSERT_EQ(over.segments.size(), l.segments.size());
    EXPECT_EQ(over.segments[0].color, red);
    EXPECT_EQ(over.segments.back().color, SunburstLayout::restColor());  // rest never changes
    EXPECT_EQ(over.colors.value(b.find("A")), red);
    EXPECT_EQ(over.colors.value(tiny), blue);  // only the table learns the lumped node's colour
    EXPECT_EQ(l.segments[0].color, l.colors.value(b.find("A")));  // the original is untouched
}

// ---- Hits ------------------------------------------------------------------

TEST(SunburstLayout, HitTesting)
{
    // A covers 0 to 0.6 of the turn, with x up to 0.4 and y from there on, and B covers the
    // remainder. The files of size 0 span nothing and must not catch a hit.
    TreeBuilder b("/r");
    b.file("A/x", 400);
    b.file("A/y", 200);
    for (int i = 0; i < 4; ++i)
        b.file(QStringLiteral("A/s%1").arg(i), 0);
    b.file("B", 400);
    b.finish();
    const SunburstLayout l = layoutOf(b);
    const QPointF c(250, 250);
    // The hole ends at 52 and the next rings at 87.88, 117.29 and 142.21, so distances 60, 100 and
    // 130 fall on rings 1, 2 and 3.
    const SunGeometry g(c, 200, 6);
    auto at = [&](double r, double angle) {  // angle clockwise from 12 o'clock
        // The vertical part is subtracted because y grows downwards.
        return QPointF(c.x() + r * std::sin(angle), c.y() - r * std::cos(angle));
    };
    struct Row {
        const char* what;
        QPointF p;
        const char* expected;  // relative path, "-" for no hit
    } rows[] = {
        {"hole", at(30, 0), "-"},
        {"exactly the hole's edge is ring 1", QPointF(250, 250 - g.innerRadius), "A"},
        {"straight above in ring 1", at(60, 0), "A"},
        {"below in ring 1", at(60, kTwoPi / 2), "A"},
        {"left in ring 1", at(60, kTwoPi * 0.75), "B"},
        {"ring 2 above", at(100, 0.1), "A/x"},
        {"ring 2 past x", at(100, 0.45 * kTwoPi), "A/y"},
        {"ring 2 beside B: empty", at(100, 0.8 * kTwoPi), "-"},
        {"ring 3: empty", at(130, 0.1), "-"},
        {"exactly the outer radius", QPointF(250, 50), "-"},
        {"outside", at(230, 0.1), "-"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const SunSegment* s = l.hit(r.p, g);
        if (QLatin1String(r.expected) == QLatin1String("-")) {
            EXPECT_EQ(s, nullptr);
        } else {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->node, b.find(QLatin1String(r.expected)));
        }
    }
}

TEST(SunburstLayout, RestSegmentsAreHitLikeOthers)
{
    TreeBuilder b("/r");
    for (int i = 0; i < 2000; ++i)
        b.file(QStringLiteral("f%1").arg(i), 10);
    b.finish();
    const SunburstLayout l = layoutOf(b);
    // With radius 90 the hole ends at 23.4 and ring 1 at about 39.5, so a point 30 above the
    // centre is on ring 1, which the rest fills completely.
    const SunGeometry g(QPointF(100, 100), 90, 6);
    const SunSegment* s = l.hit(QPointF(100, 100 - 30), g);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isRest());
    EXPECT_EQ(s->restCount, 2000);
}

TEST(SunburstLayout, KeepsTheTreeAlive)
{
    // Segments hold plain node pointers, so the layout has to share ownership of the tree. The
    // weak pointer watches this without being an owner itself, and the inner block ends the
    // builder's share.
    SunburstLayout l;
    std::weak_ptr<ScanTree> weak;
    {
        TreeBuilder b("/r");
        b.file("a", 10);
        b.finish();
        weak = b.tree;
        l = layoutOf(b);
    }
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(l.segments.front().node->name(), "a");
    // Assigning an empty layout drops the last owner, so nothing else may still hold the tree
    // here.
    l = SunburstLayout();
    EXPECT_TRUE(weak.expired());
}
