// The analyser: measure on fixture pictures, the neighbour window and cut
// through an injected distance, the result caps, stopping, and the keeper
// rule of a group.
#include "PhotoTestSource.h"
#include "support/PhotoScenes.h"
#include "model/photos/PhotoAnalyzer.h"
#include "model/photos/PhotoRun.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::MapPhotoSource;

// Every pixel is the same, so light is exactly grey / 255 (100 gives about 0.392) and the
// Laplacian is zero everywhere, which is why the flat cases expect a sharpness of 0.
QImage filled(int grey, int w = 256, int h = 256)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(grey, grey, grey));
    return img;
}

// Squares of 8 pixels alternate by the parity of their column plus row. Half of the 32 × 32
// squares are white, so mean light sits near 0.5, while the hard edges supply the sharpness.
QImage checkerboard()
{
    QImage img(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            img.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return img;
}

// Grey 128 with faint grain: each pixel raised by one of `steps` (0/1 or −1/0/1).
QImage grain(const std::vector<int>& steps)
{
    // The fixed seed gives the same grain on each run; the narrow sharpness ranges in the test
    // rely on that.
    QRandomGenerator rng(7);
    QImage img(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // bounded() excludes its upper limit, so the index stays inside steps, which must not
            // be empty. With {-1, 0, 1}, index 0 gives 127 and index 2 gives 129.
            const int v = 128 + steps[rng.bounded(int(steps.size()))];
            img.setPixel(x, y, qRgb(v, v, v));
        }
    return img;
}

// The limits are inclusive. Where minimum and maximum are equal, as for black and white, the case
// pins one value instead of a range.
struct MeasureCase {
    const char* name;
    QImage image;
    double lightMin, lightMax;
    double sharpMin, sharpMax;
    bool accident;  // what the analyser makes of it
};

TEST(PhotoAnalyzer, MeasureAndAccidentsOnFixturePictures)
{
    // The factor 20 in the grain cases is the sum of the squared weights of a four-neighbour
    // Laplacian, 4² + 4·1². Variances of independent pixels add with those weights: for 0/1 grain
    // the variance is ¼, so 20·¼ = 5, and 5 / 65025 ≈ 0.000077. The two grains therefore land on
    // either side of the sharpness limit.
    const std::vector<MeasureCase> cases = {
        {"black", filled(0), 0, 0, 0, 0, true},
        {"white", filled(255), 1, 1, 0, 0, true},
        // 15/255 = 0.0588 is below the dark line; 16/255 = 0.0627 is not (but flat, so no detail either).
        {"almost black", filled(15), 0.058, 0.059, 0, 0, true},
        {"blown out 248", filled(248), 0.972, 0.973, 0, 0, true},
        {"checkerboard", checkerboard(), 0.45, 0.55, 0.01, 10, false},
        // Grain of 0/1: variance of the Laplacian 20·¼/255² ≈ 0.000077, below 0.00012.
        {"grain 0/1", grain({0, 1}), 0.5, 0.51, 0.00006, 0.00009, true},
        // Grain of −1/0/1: 20·⅔/255² ≈ 0.000205, above 0.00012.
        {"grain -1/0/1", grain({-1, 0, 1}), 0.5, 0.51, 0.00017, 0.00024, false},
        // A generated photograph: sharp, mildly softened (still kept), and
        // smeared out of focus (no sharp detail left).
        {"scene", test::photoScene(5, 256, 192), 0.05, 0.95, 0.0005, 1, false},
        {"scene, mild blur", test::blurred(test::photoScene(5, 256, 192), 1), 0.05, 0.95, 0.00012, 1, false},
        {"scene, out of focus",
         test::photoScene(5, 256, 192).scaled(12, 9, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
             .scaled(256, 192, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
         0.05, 0.95, 0, 0.00012, true},
    };
    for (const MeasureCase& c : cases) {
        const PhotoAnalyzer::Measure m = PhotoAnalyzer::measure(c.image);
        EXPECT_GE(m.light, c.lightMin) << c.name << " sharp " << m.sharp;
        EXPECT_LE(m.light, c.lightMax) << c.name;
        // The slack of 1e-12 absorbs floating-point rounding for cases whose sharpness limit is
        // exactly 0. Light gets no slack, so black and white must measure exactly 0 and 1.
        EXPECT_GE(m.sharp, c.sharpMin - 1e-12) << c.name;
        EXPECT_LE(m.sharp, c.sharpMax + 1e-12) << c.name;

        // The same picture now goes through the whole analysis as a library of one still. That
        // checks the verdict as well as the raw numbers, and a lone item cannot form a group.
        MapPhotoSource source;
        source.fallback = c.image;
        PhotoRun run;
        const PhotoReport r = PhotoAnalyzer::analyze({PhotoItem{.id = "a", .size = 1}}, source, run);
        EXPECT_EQ(r.failed.size(), c.accident ? 1 : 0) << c.name;
    }
    // A picture that can't be drawn measures as sharp and mid-grey: never an accident.
    const PhotoAnalyzer::Measure none = PhotoAnalyzer::measure(QImage());
    // These values keep an unreadable picture clear of both tests: 1 is far above the sharpness
    // limit of 0.00012, and 0.5 is far from the dark and bright ends.
    EXPECT_EQ(none.sharp, 1);
    EXPECT_EQ(none.light, 0.5);
}

TEST(PhotoAnalyzer, MeasureWorksOnASmallCopyOfBigAndTinyPictures)
{
    // A 4000 × 10 strip becomes at least 8 rows: the same mean light as the original.
    const PhotoAnalyzer::Measure strip = PhotoAnalyzer::measure(filled(100, 4000, 10));
    // Scaling a flat picture cannot change its mean, so the expected light holds whatever size the
    // working copy has. A copy that shrank to nothing would not give 100 / 255.
    EXPECT_NEAR(strip.light, 100 / 255.0, 1e-9);
    const PhotoAnalyzer::Measure tiny = PhotoAnalyzer::measure(filled(200, 3, 2));
    EXPECT_NEAR(tiny.light, 200 / 255.0, 1e-9);
}

// Stills with dates; the injected distance is small only for the listed pairs.
struct Scripted {
    QList<PhotoItem> items;
    // Each pair is stored in one order only; the distance function looks it up both ways.
    QSet<QPair<QString, QString>> near;
    double nearDistance = 0.1;
    // The returned function captures this, so the Scripted object must outlive the options. It
    // reads near and nearDistance at call time, so changes made after this call still count.
    PhotoAnalyzer::Options options()
    {
        PhotoAnalyzer::Options o;
        o.distance = [this](const PhotoItem& a, const PhotoPrint&, const PhotoItem& b,
                            const PhotoPrint&) -> std::optional<double> {
            if (near.contains({a.id, b.id}) || near.contains({b.id, a.id}))
                return nearDistance;
            // Pairs that are not listed get a distance well above the cut of 0.3, so they cannot
            // join directly.
            return 1.0;
        };
        return o;
    }
    PhotoReport analyze(PhotoRun* stopped = nullptr)
    {
        MapPhotoSource source;
        // All stills share one picture, so only the scripted distances and the dates decide which
        // of them are grouped.
        source.fallback = test::texturedImage();
        PhotoRun run;
        return PhotoAnalyzer::analyze(items, source, stopped ? *stopped : run, options());
    }
};

// Dates are in seconds. The equal default sizes leave size out of the choice of keeper unless a
// test sets it.
PhotoItem still(const QString& id, double date, int64_t size = 100)
{
    return PhotoItem{.id = id, .date = date, .size = size, .width = 4, .height = 3};
}

// Keeps the order of the group's items, so comparing the result checks the order as well as the
// membership.
QStringList idsOf(const PhotoGroup& g)
{
    QStringList out;
    for (const PhotoItem& i : g.items)
        out << i.id;
    return out;
}

// Both window limits are inclusive, 180 seconds and 30 positions, while the distance must be
// strictly below 0.3. Grouping is transitive: in the chained case a and c are 200 s apart and not
// listed as near, yet both end up in b's group.
TEST(PhotoAnalyzer, NeighbourWindowAndCut)
{
    struct Case {
        const char* name;
        QList<PhotoItem> items;
        QList<QPair<QString, QString>> near;
        double distance;
        QList<QStringList> groups;
    };
    // The 32 stills are one second apart, so p0 and p31 differ by only 31 s. The time limit cannot
    // separate them, which leaves the position limit as the sole reason for the last row case to
    // fail to join.
    QList<PhotoItem> row32;
    for (int i = 0; i < 32; ++i)
        row32 << still(QStringLiteral("p%1").arg(i), i);
    const std::vector<Case> cases = {
        {"180 s apart are compared", {still("a", 0), still("b", 180)}, {{"a", "b"}}, 0.1, {{"a", "b"}}},
        {"181 s apart are not", {still("a", 0), still("b", 181)}, {{"a", "b"}}, 0.1, {}},
        {"chained through a picture between", {still("a", 0), still("b", 100), still("c", 200)},
         {{"a", "b"}, {"b", "c"}}, 0.1, {{"a", "b", "c"}}},
        {"30 positions later is compared", row32, {{"p0", "p30"}}, 0.1, {{"p0", "p30"}}},
        {"31 positions later is not", row32, {{"p0", "p31"}}, 0.1, {}},
        {"a distance of exactly 0.3 does not join", {still("a", 0), still("b", 1)}, {{"a", "b"}}, 0.3, {}},
        {"0.2999 joins", {still("a", 0), still("b", 1)}, {{"a", "b"}}, 0.2999, {{"a", "b"}}},
        {"dates sort the stills, not the list order", {still("b", 100), still("a", 0)}, {{"a", "b"}}, 0.1,
         {{"a", "b"}}},
    };
    for (const Case& c : cases) {
        Scripted s;
        s.items = c.items;
        for (const auto& p : c.near)
            s.near.insert(p);
        s.nearDistance = c.distance;
        const PhotoReport r = s.analyze();
        QList<QStringList> got;
        for (const PhotoGroup& g : r.similar)
            got << idsOf(g);
        EXPECT_EQ(got, c.groups) << c.name;
        // Each still counts as analysed whether or not it ends up in a group.
        EXPECT_EQ(r.analyzed, c.items.size()) << c.name;
    }
}

TEST(PhotoAnalyzer, NeighboursAcrossABatchBoundaryAreCompared)
{
    Scripted s;
    // One still more than a batch, so the last one falls into a second batch. At 0.01 s apart the
    // whole row spans about 15 s, well inside the time window.
    for (int i = 0; i < PhotoAnalyzer::kBatch + 1; ++i)
        s.items << still(QStringLiteral("p%1").arg(i), i * 0.01);
    // These names assume kBatch is 1500: p1499 closes the first batch and p1500 opens the second.
    // If kBatch changes, the names must change too, or the pair no longer straddles the boundary.
    s.near.insert({QStringLiteral("p1499"), QStringLiteral("p1500")});
    const PhotoReport r = s.analyze();
    ASSERT_EQ(r.similar.size(), 1);
    EXPECT_EQ(idsOf(r.similar[0]), (QStringList{"p1499", "p1500"}));
    EXPECT_EQ(r.analyzed, PhotoAnalyzer::kBatch + 1);
}

TEST(PhotoAnalyzer, ScreenshotsAndFavouritesStayOutOfGroupsAndAccidents)
{
    Scripted s;
    PhotoItem shot = still("shot", 1);
    shot.isScreenshot = true;
    PhotoItem fav = still("fav", 2);
    fav.isFavorite = true;
    s.items = {still("a", 0), shot, fav};
    // The pair is one second apart and scripted as near, so only the screenshot flag can keep it
    // from becoming a group.
    s.near = {{"a", "shot"}};
    MapPhotoSource dark;
    // All three stills are black and would count as accidents on their picture alone. Only "a" may
    // be listed, so the flags must be what excludes the other two.
    dark.fallback = filled(0, 32, 32);
    PhotoRun run;
    const PhotoReport r = PhotoAnalyzer::analyze(s.items, dark, run, s.options());
    EXPECT_TRUE(r.similar.isEmpty());
    ASSERT_EQ(r.failed.size(), 1);
    EXPECT_EQ(r.failed[0].id, "a");
    ASSERT_EQ(r.screenshots.size(), 1);
    EXPECT_EQ(r.screenshots[0].id, "shot");
}

TEST(PhotoAnalyzer, ListsAreCapped)
{
    Scripted s;
    // 301 videos, 1001 look-alike pairs (far apart in time), 501 dark stills.
    for (int i = 0; i < 301; ++i) {
        // Sizes run from 1000 to 1300 bytes, so v300 is the largest and v0 is the one that falls
        // off the list of 300.
        PhotoItem v = still(QStringLiteral("v%1").arg(i), 0, 1000 + i);
        v.isVideo = true;
        s.items << v;
    }
    for (int i = 0; i < 1001; ++i) {
        const QString a = QStringLiteral("g%1a").arg(i), b = QStringLiteral("g%1b").arg(i);
        // Pairs start 1000 s apart, beyond the 180 s window, so neighbouring pairs never merge.
        // The twins share a picture and tie on sharpness, so the larger is kept: pair 0 saves 50
        // bytes, pair 50 and later save 100. A first group saving 100 therefore shows that the
        // list is sorted by saving, not by date.
        s.items << still(a, i * 1000.0) << still(b, i * 1000.0 + 1, 50 + i);
        s.near.insert({a, b});
    }
    MapPhotoSource source;
    source.fallback = test::texturedImage();
    for (int i = 0; i < 501; ++i) {
        const QString id = QStringLiteral("d%1").arg(i);
        // The dark stills begin at 5,000,000 s, long after the last pair at about 1,000,001 s, so
        // they stay out of its time window.
        s.items << still(id, 5e6 + i * 1000.0);
        source.images.insert(id, filled(2, 16, 16));
    }
    PhotoRun run;
    const PhotoReport r = PhotoAnalyzer::analyze(s.items, source, run, s.options());
    EXPECT_EQ(r.count, 301 + 2002 + 501);
    EXPECT_EQ(r.stills, 2002 + 501);
    ASSERT_EQ(r.videos.size(), 300);
    EXPECT_EQ(r.videos.first().id, "v300");  // largest first; the smallest is cut
    EXPECT_EQ(r.videos.last().id, "v1");
    ASSERT_EQ(r.similar.size(), 1000);
    EXPECT_EQ(r.similar.first().reclaimable(), 100);  // the keeper is the larger one; the 100-byte twin goes
    EXPECT_EQ(r.failed.size(), 500);
}

TEST(PhotoAnalyzer, EmptyOnlyVideosAndStopBeforeTheFirstBatch)
{
    MapPhotoSource source;
    source.fallback = test::texturedImage();
    PhotoRun run;
    const PhotoReport empty = PhotoAnalyzer::analyze({}, source, run);
    EXPECT_EQ(empty, PhotoReport{});

    PhotoItem v = still("v", 0, 10);
    v.isVideo = true;
    const PhotoReport videos = PhotoAnalyzer::analyze({v}, source, run);
    EXPECT_EQ(videos.stills, 0);
    EXPECT_EQ(videos.analyzed, 0);
    EXPECT_EQ(videos.videos.size(), 1);

    PhotoItem shot = still("shot", 5);
    shot.isScreenshot = true;
    PhotoRun stopped;
    // Cancelled before the analysis starts, so no still is looked at. Count, screenshots and
    // videos need only the item data and are filled in regardless.
    stopped.cancel();
    MapPhotoSource dark;
    // A black picture would put any still that was looked at into the failed list, so the empty
    // list below confirms the stop.
    dark.fallback = filled(0, 16, 16);
    const PhotoReport r = PhotoAnalyzer::analyze({still("a", 0), still("b", 1), shot, v}, dark, stopped);
    EXPECT_EQ(r.analyzed, 0);
    EXPECT_TRUE(r.similar.isEmpty());
    EXPECT_TRUE(r.failed.isEmpty());
    EXPECT_EQ(r.screenshots.size(), 1);
    EXPECT_EQ(r.videos.size(), 1);
    EXPECT_EQ(r.count, 4);
}

TEST(PhotoAnalyzer, PictureWithoutThumbnailIsCountedButNotJudged)
{
    MapPhotoSource source;  // no images at all
    PhotoRun run;
    const PhotoReport r = PhotoAnalyzer::analyze({still("a", 0), still("b", 1)}, source, run);
    EXPECT_EQ(r.analyzed, 2);
    // Progress advances for stills without a picture too, so the run still reaches its total.
    EXPECT_EQ(run.done(), 2);
    EXPECT_TRUE(r.failed.isEmpty());
    EXPECT_TRUE(r.similar.isEmpty());
}

// The order of precedence is favourite, then sharpness, then size, then the earlier position in
// the list.
TEST(PhotoGroup, KeeperRule)
{
    auto item = [](const char* id, double sharp, int64_t size, bool fav = false) {
        // Designated initialisers must follow the order in which PhotoItem declares its fields.
        return PhotoItem{.id = id, .size = size, .isFavorite = fav, .sharp = sharp};
    };
    struct Case {
        const char* name;
        QList<PhotoItem> items;
        int keeper;
    };
    const std::vector<Case> cases = {
        {"one item", {item("a", 0, 1)}, 0},
        {"sharper wins", {item("a", 0.1, 9), item("b", 0.2, 1)}, 1},
        {"equally sharp: larger wins", {item("a", 0.1, 1), item("b", 0.1, 2)}, 1},
        {"identical: first stays", {item("a", 0.1, 1), item("b", 0.1, 1)}, 0},
        {"a favourite wins even when least sharp", {item("a", 0.9, 9), item("b", 0.01, 1, true), item("c", 1, 1)}, 1},
    };
    for (const Case& c : cases) {
        const PhotoGroup g(c.items);
        EXPECT_EQ(g.keeper, c.keeper) << c.name;
        EXPECT_FALSE(g.id.isNull());
        // Sums the extras independently to check reclaimable(). In the favourite case b is kept,
        // so a and c give 9 + 1 = 10; a single item has no extras and gives 0.
        int64_t extras = 0;
        for (const PhotoItem& i : g.extras())
            extras += i.size;
        EXPECT_EQ(g.reclaimable(), extras) << c.name;
        EXPECT_EQ(g.extras().size(), c.items.size() - 1) << c.name;
    }
}

}  // namespace
}  // namespace korvane
