#include "model/scan/Fmt.h"
#include "support/TreeBuilder.h"
#include "views/charts/ChartInteraction.h"
#include "views/charts/ChartTexts.h"
#include "views/charts/SunburstPainter.h"
#include "views/charts/SunburstView.h"
#include "views/charts/TreemapPainter.h"
#include "views/charts/TreemapView.h"

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <cmath>

using namespace korvane;
using korvane::test::TreeBuilder;

namespace {

// Records what a chart asks of its host.
struct Recorder {
    std::vector<FileNode*> hovered;
    std::vector<FileNode*> zoomed;
    int upCount = 0;
    ChartHost host()
    {
        ChartHost h;
        h.setHovered = [this](FileNode* n) { hovered.push_back(n); };
        h.zoom = [this](FileNode* n) { zoomed.push_back(n); };
        h.goUp = [this] { ++upCount; };
        return h;
    }
};

// Root: A (folder: x, y and ten slivers), B (file), forty slivers (a ring-1 rest).
struct SunTree {
    TreeBuilder b{"/r"};
    SunTree()
    {
        b.file("A/x", 400000);
        b.file("A/y", 200000);
        b.file("A/sub/z", 100);  // a folder too thin for its own segment
        for (int i = 0; i < 10; ++i)
            b.file(QStringLiteral("A/s%1").arg(i), 50);
        b.file("B", 400000);
        for (int i = 0; i < 40; ++i)
            b.file(QStringLiteral("t%1").arg(i), 50);
        b.finish();
    }
};

const SunSegment* segmentOf(const SunburstLayout& l, const FileNode* node)
{
    for (const SunSegment& s : l.segments)
        if (s.node == node)
            return &s;
    return nullptr;
}
const SunSegment* restOf(const SunburstLayout& l, const FileNode* parent)
{
    for (const SunSegment& s : l.segments)
        if (s.isRest() && s.parent == parent)
            return &s;
    return nullptr;
}

// The middle of a segment, in view coordinates.
QPointF middleOf(const SunSegment& s, const SunGeometry& g)
{
    const double angle = (s.start + s.end) / 2;
    const auto& ring = g.radii[size_t(s.depth)];
    const double r = (ring.first + ring.second) / 2;
    return {g.center.x() + r * std::sin(angle), g.center.y() - r * std::cos(angle)};
}

void moveTo(QWidget* w, QPointF p)
{
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void clickAt(QWidget* w, QPointF p)
{
    moveTo(w, p);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace

// ---- Texts -------------------------------------------------------------------

TEST(ChartTexts, CenterLabel)
{
    SunTree t;
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    FileNode* a = t.b.find("A");
    FileNode* x = t.b.find("A/x");
    SunSegment rest;
    rest.restCount = 2000;
    rest.restSize = 123456;

    struct Case {
        const char* what;
        const FileNode* focus;
        const FileNode* hovered;
        const SunSegment* rest;
        QString title, size;
        CenterLabelText::Extra extra;
        QString extraText;
    } cases[] = {
        {"root, nothing hovered", t.b.root, nullptr, nullptr, "/r", Fmt::bytes(t.b.root->size),
         CenterLabelText::Extra::FileCount, "54 files"},
        {"below the root, nothing hovered", a, nullptr, nullptr, "A", Fmt::bytes(a->size),
         CenterLabelText::Extra::UpArrow, ""},
        {"a hovered folder", a, a, nullptr, "A", Fmt::bytes(a->size), CenterLabelText::Extra::FileCount, "13 files"},
        {"a hovered file", a, x, nullptr, "x", Fmt::bytes(400000), CenterLabelText::Extra::None, ""},
        {"a hovered rest", a, nullptr, &rest, "2,000 smaller objects", Fmt::bytes(123456),
         CenterLabelText::Extra::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CenterLabelText got = centerLabelText(c.focus, c.hovered, c.rest, en);
        EXPECT_EQ(got.title, c.title);
        EXPECT_EQ(got.size, c.size);
        EXPECT_EQ(got.extra, c.extra);
        EXPECT_EQ(got.extraText, c.extraText);
        EXPECT_EQ(got.rest, c.rest != nullptr);
    }

    // A display title wins over the name.
    t.b.tree->setDisplayTitle(t.b.root, QStringLiteral("Macintosh HD"));
    EXPECT_EQ(centerLabelText(t.b.root, nullptr, nullptr, en).title, "Macintosh HD");
}

// The centre title breaks between words only; what is too long for its line
// is cut in the middle, never split across lines.
TEST(ChartTexts, CenterTitleWrapsBetweenWordsOnly)
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    const QFontMetricsF fm(font);
    const auto w = [&](const char* s) { return fm.horizontalAdvance(QString::fromUtf8(s)); };
    struct Case {
        const char* title;
        double width;
        QStringList want;  // empty: check the shape only
    };
    const Case cases[] = {
        {"Holiday 2024", w("Holiday 2024"), {"Holiday 2024"}},
        {"Holiday 2024", w("Holiday 20"), {"Holiday", "2024"}},  // "2" may fit after "Holiday": still whole words
        {"Holiday   2024", w("Holiday 20"), {"Holiday", "2024"}},
        {"My holiday photos 2024", w("My holiday ph"), {"My holiday", "photos 2024"}},
        {"A B C", w("A B C"), {"A B C"}},
        {"", 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapCenterTitle(QString::fromUtf8(c.title), fm, c.width), c.want) << c.title;

    // Too long: every line fits, words are never split, cuts are in the middle.
    const QString longWord = QStringLiteral("Supercalifragilisticexpialidocious-backup-2024.sparseimage");
    const double narrow = w("Supercalifragilistic");
    QStringList lines = wrapCenterTitle(longWord, fm, narrow);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Super")) && lines[0].endsWith(QStringLiteral("image")));
    EXPECT_TRUE(lines[0].contains(QChar(0x2026)));
    lines = wrapCenterTitle(QStringLiteral("Photos ") + longWord, fm, narrow);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Photos"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("image")));
    lines = wrapCenterTitle(QStringLiteral("one two three four five six seven eight nine ten"), fm, w("three fou"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("one two"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("thr")) && lines[1].endsWith(QStringLiteral("ten")));
    for (const QStringList& ls : {lines, wrapCenterTitle(longWord, fm, narrow)})
        for (const QString& l : ls)
            EXPECT_LE(fm.horizontalAdvance(l), narrow + 0.5) << l.toStdString();
    EXPECT_EQ(wrapCenterTitle(QStringLiteral("Holiday 2024"), fm, w("Holiday 20"), 1).size(), 1);
}

TEST(ChartInteraction, DragCarriesPathAsTextAndFileUrl)
{
    TreeBuilder b("/home/me");
    FileNode* f = b.file("Music/a song #1.mp3", 10);
    FileNode* hidden = b.file("hidden", 10);
    hidden->setIsSynthetic(true);
    std::unique_ptr<QMimeData> data(chartDragData(f));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), "/home/me/Music/a song #1.mp3");
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0].toLocalFile(), "/home/me/Music/a song #1.mp3");
    EXPECT_TRUE(data->urls()[0].isLocalFile());
    EXPECT_EQ(chartDragData(hidden), nullptr);
    EXPECT_EQ(chartDragData(nullptr), nullptr);
}

// ---- Painting ----------------------------------------------------------------

TEST(SunburstPainter, HoverLightensAndMarksOutline)
{
    EXPECT_EQ(mixWithWhite(QColor(0, 0, 0), 1.0).rgb(), QColor(255, 255, 255).rgb());
    EXPECT_EQ(mixWithWhite(QColor(10, 120, 200), 0.0).rgb(), QColor(10, 120, 200).rgb());
    const QColor lighter = mixWithWhite(QColor(10, 120, 200), 0.35);
    EXPECT_GT(lighter.lightnessF(), QColor(10, 120, 200).lightnessF());

    SunTree t;
    const SunburstLayout l = SunburstLayout::build(t.b.tree, t.b.root, 6);
    const SunGeometry g(QPointF(150, 150), 140, 6);
    const ChartLook look{Qt::white, Qt::black, Qt::gray, Qt::white, QFont()};
    FileNode* b = t.b.find("B");
    const QPoint probe = middleOf(*segmentOf(l, b), g).toPoint();

    auto render = [&](const SunOverlay& o) {
        QImage img(300, 300, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        paintSunburst(p, l, g, look, o);
        return img;
    };
    const QImage plain = render({});
    EXPECT_EQ(QColor(plain.pixel(probe)).rgb(), segmentOf(l, b)->color.rgb());
    const QImage hovered = render({b, nullptr, nullptr});
    EXPECT_GT(QColor(hovered.pixel(probe)).lightnessF(), QColor(plain.pixel(probe)).lightnessF() + 0.05);

    // A safe mark strokes the segment's edge green; its middle keeps its colour.
    const ChartMarks marks{{b, Verdict::Safe}};
    const QImage marked = render({nullptr, nullptr, &marks});
    const SunSegment* sb = segmentOf(l, b);
    const double mid = (sb->start + sb->end) / 2;
    bool green = false;  // somewhere across the outer edge, the mark's green shows
    for (double r = g.radii[1].second - 3; r <= g.radii[1].second + 3; r += 0.25) {
        const QColor c(marked.pixel(QPoint(int(std::lround(150 + r * std::sin(mid))),
                                           int(std::lround(150 - r * std::cos(mid))))));
        green = green || (c.green() > 200 && c.red() < 120 && c.blue() < 160);
    }
    EXPECT_TRUE(green);
    EXPECT_EQ(QColor(marked.pixel(probe)).rgb(), segmentOf(l, b)->color.rgb());
}

// A busy chart is painted in bands on several threads; the picture must be
// the one a single painter makes, up to antialiasing rounding (the
// rasterizer's edge coverage shifts by a few levels with the band offset).
TEST(SunburstPainter, BandedPaintingMatchesOnePainter)
{
    TreeBuilder b("/r");
    for (int f = 0; f < 30; ++f)
        for (int i = 0; i < 40; ++i)
            b.file(QStringLiteral("d%1/f%2").arg(f).arg(i), 1000 + i);
    b.finish();
    const SunburstLayout l = SunburstLayout::build(b.tree, b.root, 6);
    ASSERT_GT(l.segments.size(), 1000u);
    const SunGeometry g(QPointF(201, 149), 145, 6);
    const ChartLook look{Qt::white, Qt::black, Qt::gray, Qt::white, QFont()};
    for (qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        const QImage banded = sunburstBaseImage(l, g, look, QSize(400, 300), dpr);
        QImage single(QSize(400, 300) * dpr, QImage::Format_ARGB32_Premultiplied);
        single.setDevicePixelRatio(dpr);
        single.fill(Qt::transparent);
        {
            QPainter p(&single);
            paintSunburstBase(p, l, g, look);
        }
        ASSERT_EQ(banded.size(), single.size());
        EXPECT_EQ(banded.devicePixelRatio(), dpr);
        int worst = 0;
        for (int y = 0; y < single.height(); ++y)
            for (int x = 0; x < single.width(); ++x) {
                const QRgb a = banded.pixel(x, y), c = single.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(c)), std::abs(qGreen(a) - qGreen(c)),
                                  std::abs(qBlue(a) - qBlue(c)), std::abs(qAlpha(a) - qAlpha(c))});
            }
        EXPECT_LE(worst, 8);
    }
}

// A name too long for its rectangle ends in "…" inside it; a grandchild's
// label that would start inside its folder's label is left out.
TEST(TreemapPainter, LabelsEllipsizeAndKeepClearOfTheFoldersLabel)
{
    TreeBuilder b("/r");
    FileNode* node = b.file(QStringLiteral("wedding-final-cut-with-speeches.mov"), 10);
    QFont font;
    font.setPixelSize(11);
    const QFontMetricsF fm(font);
    TreemapRect r;
    r.node = node;
    r.depth = 2;
    r.rect = QRectF(100, 200, 90, 40);
    const QString text = treemapLabelText(r, -1e9, fm);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\u2026"))) << text.toStdString();
    EXPECT_LE(fm.horizontalAdvance(text), 90 - 6 - 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("wedding")));
    // The folder's label reaches down to y 223: a child starting at 206 would collide.
    r.rect = QRectF(100, 202, 90, 40);
    EXPECT_TRUE(treemapLabelText(r, 223, fm).isEmpty());
    r.rect = QRectF(100, 226, 90, 40);
    EXPECT_FALSE(treemapLabelText(r, 223, fm).isEmpty());
    // A name that fits is shown whole.
    r.node = b.file(QStringLiteral("a.mov"), 10);
    EXPECT_EQ(treemapLabelText(r, -1e9, fm), QStringLiteral("a.mov"));
}

TEST(TreemapPainter, LabelThresholds)
{
    struct Case {
        int64_t depth;
        double w, h;
        bool label;
    } cases[] = {{1, 43, 100, false}, {1, 44, 22, true}, {1, 100, 21.9, false},
                 {2, 59, 100, false}, {2, 60, 26, true}, {2, 100, 25, false}};
    for (const Case& c : cases) {
        TreemapRect r;
        r.depth = c.depth;
        r.rect = QRectF(0, 0, c.w, c.h);
        EXPECT_EQ(treemapShowsLabel(r), c.label) << c.depth << " " << c.w << "x" << c.h;
    }
}

// ---- Sunburst view ---------------------------------------------------------

TEST(SunburstView, HoverClickAndRest)
{
    SunTree t;
    FileNode* a = t.b.find("A");
    Recorder rec;
    auto layout = std::make_shared<const SunburstLayout>(SunburstLayout::build(t.b.tree, t.b.root, 6));
    SunburstView view(t.b.root, rec.host());
    view.resize(400, 300);
    view.setChartLayout(layout);
    const SunGeometry g = view.ringGeometry();
    EXPECT_EQ(g.center, QPointF(200, 150));
    EXPECT_EQ(g.radius, 146);

    // Hover a slice, then the hole.
    moveTo(&view, middleOf(*segmentOf(*layout, a), g));
    EXPECT_EQ(view.hovered(), a);
    ASSERT_EQ(rec.hovered.size(), 1u);
    EXPECT_EQ(rec.hovered.back(), a);
    moveTo(&view, middleOf(*segmentOf(*layout, a), g));  // same item: no second report
    EXPECT_EQ(rec.hovered.size(), 1u);
    moveTo(&view, g.center);
    EXPECT_EQ(view.hovered(), nullptr);
    EXPECT_EQ(rec.hovered.back(), nullptr);

    // The rest of ring 1: hovered item empty, rest kept by the view.
    const SunSegment* rest1 = restOf(*layout, t.b.root);
    ASSERT_NE(rest1, nullptr);
    moveTo(&view, middleOf(*rest1, g));
    EXPECT_EQ(view.hovered(), nullptr);
    EXPECT_EQ(view.hoveredRest(), rest1);
    EXPECT_EQ(view.hoveredRest()->restCount, 40);

    // Clicks: a folder zooms, a file and the ring-1 rest don't, the ring-2
    // rest opens its folder, the hole at the root does nothing.
    clickAt(&view, middleOf(*segmentOf(*layout, a), g));
    clickAt(&view, middleOf(*segmentOf(*layout, t.b.find("B")), g));
    clickAt(&view, middleOf(*rest1, g));
    const SunSegment* rest2 = restOf(*layout, a);
    ASSERT_NE(rest2, nullptr);
    clickAt(&view, middleOf(*rest2, g));
    clickAt(&view, g.center);
    EXPECT_EQ(rec.zoomed, (std::vector<FileNode*>{a, a}));
    EXPECT_EQ(rec.upCount, 0);

    // Leaving clears everything.
    moveTo(&view, middleOf(*segmentOf(*layout, a), g));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.hovered(), nullptr);
    EXPECT_EQ(view.hoveredRest(), nullptr);
    EXPECT_EQ(rec.hovered.back(), nullptr);
}

TEST(SunburstView, HoleGoesUpBelowTheRootAndEmptyFocusOnlyDoesThat)
{
    TreeBuilder b("/r");
    b.dir("empty");
    b.file("f", 10);
    b.finish();
    FileNode* empty = b.find("empty");
    Recorder rec;
    SunburstView view(empty, rec.host());
    view.resize(300, 300);
    view.setChartLayout(std::make_shared<const SunburstLayout>(SunburstLayout::build(b.tree, empty, 6)));
    const SunGeometry g = view.ringGeometry();
    clickAt(&view, QPointF(g.center.x(), g.center.y() - (g.radii[1].first + g.radii[1].second) / 2));
    EXPECT_TRUE(rec.zoomed.empty());
    clickAt(&view, g.center);
    EXPECT_EQ(rec.upCount, 1);
    const QImage img = view.grab().toImage();  // paints the faint disc and label without failing
    EXPECT_FALSE(img.isNull());
}

TEST(SunburstView, HoverRepaintsOnlyTheOverlay)
{
    SunTree t;
    Recorder rec;
    auto layout = std::make_shared<const SunburstLayout>(SunburstLayout::build(t.b.tree, t.b.root, 6));
    SunburstView view(t.b.root, rec.host());
    view.resize(300, 300);
    view.setChartLayout(layout);
    (void)view.grab();
    EXPECT_EQ(view.baseRenderCount(), 1);
    moveTo(&view, middleOf(*segmentOf(*layout, t.b.find("A")), view.ringGeometry()));
    view.setHovered(t.b.find("B"));
    view.setMarks({{t.b.find("B"), Verdict::Caution}});
    const QImage hovered = view.grab().toImage();
    EXPECT_EQ(view.baseRenderCount(), 1);
    // A resize keeps the old rings (and their geometry for hits) until it rests.
    const SunGeometry before = view.ringGeometry();
    view.resize(320, 300);
    (void)view.grab();
    view.resize(340, 300);
    (void)view.grab();
    EXPECT_EQ(view.baseRenderCount(), 1);
    EXPECT_EQ(view.ringGeometry().center, before.center);
    // Rested: the next picture is drawn at the new size. (Waiting on the
    // picture rather than for a fixed time: a busy machine may run this
    // thread too late for any fixed wait.)
    EXPECT_TRUE(QTest::qWaitFor([&] { return (void)view.grab(), view.baseRenderCount() > 1; }, 20000));
    EXPECT_EQ(view.baseRenderCount(), 2);
    EXPECT_EQ(view.ringGeometry().center, QPointF(170, 150));
    // A recoloured layout (a new object) repaints the rings.
    view.setChartLayout(std::make_shared<const SunburstLayout>(layout->recolored({{t.b.find("B"), Qt::red}})));
    (void)view.grab();
    EXPECT_EQ(view.baseRenderCount(), 3);
    EXPECT_FALSE(hovered.isNull());
}

// ---- Treemap view ----------------------------------------------------------

TEST(TreemapView, HoverClickAndRepaint)
{
    TreeBuilder b("/r");
    b.file("A/x/deep", 300000);
    b.file("A/y", 200000);
    b.file("B", 400000);
    b.finish();
    TreemapLayout::clearCache();
    Recorder rec;
    TreemapView view(b.tree, b.root, rec.host());
    view.resize(500, 300);
    view.setTreeVersion(1);
    const auto layout = view.currentLayout();
    auto rectOf = [&](const char* path) {
        for (const TreemapRect& r : layout->rects)
            if (r.node == b.find(QLatin1String(path)))
                return r.rect;
        ADD_FAILURE() << "no rectangle for " << path;
        return QRectF();
    };
    (void)view.grab();
    EXPECT_EQ(view.baseRenderCount(), 1);

    moveTo(&view, rectOf("A/x").center());
    EXPECT_EQ(view.hovered(), b.find("A/x"));
    EXPECT_EQ(rec.hovered.back(), b.find("A/x"));
    moveTo(&view, QPointF(0.5, 0.5));  // the outer margin: nothing
    EXPECT_EQ(view.hovered(), nullptr);
    EXPECT_EQ(rec.hovered.back(), nullptr);

    // A grandchild folder opens its top-level folder, a top-level file nothing.
    clickAt(&view, rectOf("A/x").center());
    clickAt(&view, rectOf("B").center());
    EXPECT_EQ(rec.zoomed, (std::vector<FileNode*>{b.find("A")}));

    (void)view.grab();
    EXPECT_EQ(view.baseRenderCount(), 1);  // hovering never repainted the rectangles
    view.setTreeVersion(2);
    (void)view.grab();
    EXPECT_EQ(view.baseRenderCount(), 2);
    view.resize(501, 300);
    (void)view.grab();
    EXPECT_EQ(view.baseRenderCount(), 2);  // debounced
    moveTo(&view, rectOf("B").center());  // hits follow the picture shown
    EXPECT_EQ(view.hovered(), b.find("B"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return (void)view.grab(), view.baseRenderCount() > 2; }, 20000));
    EXPECT_EQ(view.baseRenderCount(), 3);
    TreemapLayout::clearCache();
}
