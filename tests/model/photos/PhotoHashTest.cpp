// Copy keys: the difference hash's bit order, the proportion's rounding, the
// burst rule and the copy keeper; and screenshot names.
#include "PhotoTestSource.h"
#include "model/photos/FolderPhotos.h"
#include "model/photos/PhotoCopies.h"
#include "model/photos/PhotoHash.h"
#include "model/photos/PhotoRun.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A 9 × 8 grey picture from its rows' values.
QImage greyGrid(const std::function<int(int x, int y)>& value)
{
    // Nine columns give eight left-right pairs per row, and eight rows make 64 pairs, one for each
    // bit of the hash. At this size the test controls each compared pixel directly. Values must
    // stay within 0 to 255 because they are narrowed to a byte.
    QImage img(9, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x)
            img.scanLine(y)[x] = uchar(value(x, y));
    return img;
}

// A bit is set when the right pixel of a pair is strictly brighter than the left. Pairs run left
// to right and top to bottom from the highest bit down, so pair x of row y is bit 63 - (8y + x):
// the first pair is bit 63, the last is 63 - (56 + 7) = 0.
TEST(PhotoHash, BitOrder)
{
    struct Case {
        const char* name;
        std::function<int(int, int)> value;
        uint64_t hash;
    };
    const std::vector<Case> cases = {
        {"uniform", [](int, int) { return 90; }, 0},
        {"brighter to the right everywhere", [](int x, int) { return 20 * x; }, ~uint64_t(0)},
        {"darker to the right", [](int x, int) { return 200 - 20 * x; }, 0},
        {"first pair of the top row only", [](int x, int y) { return y == 0 && x >= 1 ? 200 : 100; },
         uint64_t(1) << 63},
        {"last pair of the bottom row only", [](int x, int y) { return y == 7 && x == 8 ? 200 : 100; }, 1},
        {"top row rising", [](int x, int y) { return y == 0 ? 20 * x : 100; }, 0xFF00000000000000ull},
        {"equal neighbours are not darker", [](int x, int) { return x < 4 ? 10 : 10; }, 0},
    };
    for (const Case& c : cases) {
        const auto h = PhotoHash::dHash(greyGrid(c.value));
        // Stops the test here if there is no hash, because reading an empty optional on the next
        // line is undefined.
        ASSERT_TRUE(h.has_value()) << c.name;
        EXPECT_EQ(*h, c.hash) << c.name;
    }
    // A missing picture must give no hash instead of 0, since 0 is the genuine hash of a uniform
    // picture.
    EXPECT_FALSE(PhotoHash::dHash(QImage()).has_value());
    // A big uniform picture is still hash 0 after scaling.
    QImage grey(640, 480, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    EXPECT_EQ(PhotoHash::dHash(grey), std::optional<uint64_t>(0));
}

// The key is 20 · width / height rounded to a whole number, a dash, and the hash in lowercase hex
// without leading zeros. For 3 × 8 that is 7.5, which becomes 8. A height of 0 gives a proportion
// of 0 and avoids the division.
TEST(PhotoHash, CopyKeyRounding)
{
    struct Case {
        int w, h;
        uint64_t hash;
        const char* key;
    };
    const std::vector<Case> cases = {
        {4032, 3024, 0xABCDEFull, "27-abcdef"},  // 26.67
        {3, 8, 1, "8-1"},                       // 7.5 rounds away from zero
        {1, 8, 0x10, "3-10"},                   // 2.5
        {1, 40, 0, "1-0"},                      // 0.5
        {1, 41, 0, "0-0"},                      // 0.49
        {100, 0, 0xFF, "0-ff"},                 // no height
        {1000, 1000, ~uint64_t(0), "20-ffffffffffffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhotoHash::copyKey(c.w, c.h, c.hash), QString::fromLatin1(c.key)) << c.w << "x" << c.h;
}

// All items are 40 × 30, so their proportion is 27 throughout. With a shared picture their keys
// match, and only date, size and favourite can change the outcome.
PhotoItem copyItem(const char* id, double date, int64_t size = 100, bool fav = false)
{
    return PhotoItem{.id = id, .date = date, .size = size, .width = 40, .height = 30, .isFavorite = fav};
}

// Matching pictures count as a burst when each gap between them lies from 0.5 to 180 s, both ends
// included. One gap outside that range makes the whole set copies: 0, 10 and 500 s has gaps of 10
// and 490, so all three are grouped. The keeper is the favourite, then the larger, then the
// earlier.
TEST(PhotoCopies, BurstRuleAndKeepers)
{
    struct Case {
        const char* name;
        QList<PhotoItem> items;
        QStringList group;  // empty: no copy group
        QString keeper;
    };
    const std::vector<Case> cases = {
        {"2 s apart: a burst, not copies", {copyItem("a", 0), copyItem("b", 2)}, {}, {}},
        {"0.2 s apart: copies", {copyItem("a", 0), copyItem("b", 0.2)}, {"a", "b"}, "a"},
        {"a day apart: copies", {copyItem("a", 0), copyItem("b", 86400)}, {"a", "b"}, "a"},
        {"0.5 and 180 s are still a burst", {copyItem("a", 0), copyItem("b", 0.5), copyItem("c", 180.5)}, {}, {}},
        {"0, 10, 500 s: one gap above 180", {copyItem("a", 0), copyItem("b", 10), copyItem("c", 500)},
         {"a", "b", "c"}, "a"},
        {"larger copy kept", {copyItem("a", 0, 100), copyItem("b", 1000, 300)}, {"a", "b"}, "b"},
        {"smaller favourite kept", {copyItem("a", 0, 900), copyItem("b", 1000, 10, true)}, {"a", "b"}, "b"},
        {"same size: earlier kept", {copyItem("a", 1000), copyItem("b", 0)}, {"a", "b"}, "b"},
    };
    test::MapPhotoSource source;
    // One picture for all items gives equal hashes, so the burst rule alone decides whether a
    // group appears.
    source.fallback = test::texturedImage(4, 64);
    for (const Case& c : cases) {
        PhotoRun run;
        const QList<PhotoGroup> groups = PhotoCopies::findDuplicates(c.items, source, run);
        if (c.group.isEmpty()) {
            EXPECT_TRUE(groups.isEmpty()) << c.name;
            // Skips the checks below, which read groups[0] and need a group to exist.
            continue;
        }
        ASSERT_EQ(groups.size(), 1) << c.name;
        QStringList ids;
        for (const PhotoItem& p : groups[0].items)
            ids << p.id;
        EXPECT_EQ(ids, c.group) << c.name;
        // keeper is an index into the group's items. In the last case the items stay in the order
        // a, b although b is dated earlier, so the keeper's index is 1.
        EXPECT_EQ(groups[0].items[groups[0].keeper].id, c.keeper) << c.name;
        EXPECT_EQ(run.done(), c.items.size()) << c.name;
    }
}

TEST(PhotoCopies, DifferentProportionsOrPicturesOrNoPreviewMakeNoGroup)
{
    test::MapPhotoSource source;
    source.images.insert("a", test::texturedImage(1, 64));
    source.images.insert("b", test::texturedImage(1, 64));
    // Mirroring swaps left and right, which reverses the brightness comparisons and so changes the
    // hash.
    source.images.insert("c", test::texturedImage(9, 64).mirrored(true, false));
    // Same picture as "a", but 30 × 40 gives a proportion of 15 against 27, so the keys differ.
    // The dates are 5000 s apart, which rules out the burst rule as the reason for the empty
    // result.
    PhotoItem tall = copyItem("b", 5000);
    tall.width = 30;
    tall.height = 40;
    PhotoRun run;
    EXPECT_TRUE(PhotoCopies::findDuplicates({copyItem("a", 0), tall}, source, run).isEmpty());
    EXPECT_TRUE(PhotoCopies::findDuplicates({copyItem("a", 0), copyItem("c", 5000)}, source, run).isEmpty());
    // Neither x nor y has a picture. Two missing hashes must not count as a match.
    EXPECT_TRUE(PhotoCopies::findDuplicates({copyItem("x", 0), copyItem("y", 5000)}, source, run).isEmpty());
    // Groups come largest saving first.
    source.images.insert("d", test::texturedImage(2, 64));
    source.images.insert("e", test::texturedImage(2, 64));
    // Here "b" has the default 40 × 30 size again, so it does pair with "a". That pair saves 10
    // bytes and the pair d, e saves 500, so the later pair in the input must come first.
    const QList<PhotoGroup> groups = PhotoCopies::findDuplicates(
        {copyItem("a", 0, 10), copyItem("b", 5000, 10), copyItem("d", 0, 500), copyItem("e", 5000, 500)}, source, run);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].reclaimable(), 500);
}

// Matching ignores case and accepts both the curly and the straight apostrophe. The word alone is
// not enough: it counts after "IMG_" but not in the middle of an ordinary phrase.
TEST(FolderPhotos, ScreenshotNames)
{
    struct Case {
        const char* name;
        bool screenshot;
    };
    const std::vector<Case> cases = {
        {"Screenshot from 2024-05-01 10-00-00.png", true},  // GNOME
        {"Screenshot_20240501_100000.png", true},          // KDE Spectacle
        {"SCREEN SHOT 2020-01-01.png", true},
        {"CleanShot 2023-02-02.png", true},
        {"Bildschirmfoto 2023.png", true},
        {"Capture d\u2019\u00e9cran 2023.png", true},
        {"capture d'\u00e9cran.png", true},
        {"Sk\u00e4rmavbild 2023.png", true},
        {"IMG_screenshot_3.jpg", true},
        {"My screenshot of the game.png", false},
        {"holiday.jpg", false},
        {"", false},
    };
    // The names hold non-ASCII letters as UTF-8 bytes, so they must be decoded as UTF-8 before
    // matching.
    for (const Case& c : cases)
        EXPECT_EQ(FolderPhotos::isScreenshot(QString::fromUtf8(c.name)), c.screenshot) << c.name;
}

}  // namespace
}  // namespace korvane
