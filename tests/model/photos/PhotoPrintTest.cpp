// The look-alike fingerprint against generated scenes: shots of one moment
// stay below the analyser's cut, different scenes stay above it.
#include "model/photos/FolderPhotos.h"
#include "model/photos/PhotoAnalyzer.h"
#include "model/photos/PhotoPrint.h"
#include "support/PhotoScenes.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// What the analyser sees: the picture as a 360-pixel thumbnail.
PhotoPrint printOf(const QImage& img)
{
    // Distances can only be held against kCut when the print comes from a picture of the size the
    // analyser works on. The longer side becomes kThumbSide and the other follows the proportions.
    const QImage thumb = img.scaled(PhotoAnalyzer::kThumbSide, PhotoAnalyzer::kThumbSide, Qt::KeepAspectRatio,
                                    Qt::SmoothTransformation);
    // The picture must not be null: a null image stays null when scaled, has no print, and there
    // would be nothing to dereference.
    return *PhotoPrint::of(thumb);
}

// A change is applied to the full-size scene, before printOf() scales it down.
struct Variant {
    const char* name;
    std::function<QImage(const QImage&)> make;
};

TEST(PhotoPrint, ShotsOfOneMomentFallBelowTheCut)
{
    const std::vector<Variant> variants = {
        {"moved 1 %", [](const QImage& i) { return test::shifted(i, 0.01); }},
        {"moved 3 %", [](const QImage& i) { return test::shifted(i, 0.03); }},
        {"re-encoded q60", [](const QImage& i) { return test::reencoded(i, 60); }},
        {"re-encoded q90", [](const QImage& i) { return test::reencoded(i, 90); }},
        {"10 % brighter", [](const QImage& i) { return test::relit(i, 1.1); }},
        {"10 % darker", [](const QImage& i) { return test::relit(i, 0.9); }},
        {"mild blur", [](const QImage& i) { return test::blurred(i, 2); }},
        {"moved 2 %, darker, re-encoded",
         [](const QImage& i) { return test::reencoded(test::relit(test::shifted(i, 0.02), 0.92), 75); }},
    };
    // Twelve scenes with eight variants make 96 comparisons, each against the print of its own
    // unchanged scene.
    for (quint32 seed = 1; seed <= 12; ++seed) {
        const QImage scene = test::photoScene(seed);
        const PhotoPrint base = printOf(scene);
        for (const Variant& v : variants) {
            const double d = PhotoPrint::distance(base, printOf(v.make(scene)));
            EXPECT_LT(d, PhotoAnalyzer::kCut) << "scene " << seed << ", " << v.name;
        }
    }
}

TEST(PhotoPrint, DifferentScenesStayAboveTheCut)
{
    // The 24 prints are made once and then paired, each pair once: 24 × 23 / 2 = 276 distances. A
    // distance equal to kCut counts as different here, matching the strict "less than" in the test
    // above.
    std::vector<PhotoPrint> prints;
    for (quint32 seed = 1; seed <= 24; ++seed)
        prints.push_back(printOf(test::photoScene(seed)));
    for (size_t a = 0; a < prints.size(); ++a)
        for (size_t b = a + 1; b < prints.size(); ++b)
            EXPECT_GE(PhotoPrint::distance(prints[a], prints[b]), PhotoAnalyzer::kCut)
                << "scenes " << a + 1 << " and " << b + 1;
}

TEST(PhotoPrint, SamePictureIsZeroAndNullImageHasNone)
{
    // One print is compared with itself, so the distance has to be exactly zero, with no rounding
    // allowance.
    const PhotoPrint p = printOf(test::photoScene(3));
    EXPECT_EQ(PhotoPrint::distance(p, p), 0.0);
    EXPECT_FALSE(PhotoPrint::of(QImage()).has_value());
    // A flat picture still has a print (colour only), not a crash on a zero-length shape.
    QImage flat(64, 64, QImage::Format_RGB32);
    flat.fill(QColor(90, 120, 200));
    ASSERT_TRUE(PhotoPrint::of(flat).has_value());
}

}  // namespace
}  // namespace korvane
