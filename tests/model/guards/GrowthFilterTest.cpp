// The filters a scan's end puts on the folders that grew: growth larger than
// the disk, and growth the whole scan's change cannot account for, are dropped.
#include "model/guards/GrowthCheck.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {
constexpr int64_t G = 1'000'000'000;

// Each folder starts at 4 G and ends at 4 G plus `by`, so `by` is exactly the growth the filter
// sees, and a `by` of 0 is a folder that did not grow.
Growth grew(const char* path, int64_t by)
{
    return Growth{QString::fromLatin1(path), 4 * G, 4 * G + by, QDateTime()};
}

QStringList pathsOf(const QList<Growth>& list)
{
    QStringList out;
    for (const Growth& g : list)
        out << g.path;
    return out;
}
}  // namespace

TEST(GrowthFilter, DropsWhatTheDiskOrTheScanCannotHold)
{
    // An empty `disk` or `oldTotal` leaves out the check that needs it, so the first three cases
    // each try one check alone.
    struct Case {
        const char* what;
        std::optional<int64_t> disk, oldTotal;
        int64_t newTotal;
        QList<Growth> growth;
        QStringList kept;
    };
    const Case cases[] = {
        {"as large as the disk", 500 * G, std::nullopt, 0,
         {grew("/a", 500 * G), grew("/b", 500 * G - 1)}, {"/b"}},
        {"half of it more than the scan grew (halves round toward zero)", std::nullopt, 100 * G, 110 * G,
         {grew("/a", 20 * G), grew("/b", 20 * G + 1), grew("/c", 20 * G + 2)}, {"/a", "/b"}},
        {"a scan that shrank believes no growth", std::nullopt, 100 * G, 90 * G,
         {grew("/a", 2 * G), grew("/b", 0)}, {}},
        {"no old total, no disk: everything stays, in order", std::nullopt, std::nullopt, 0,
         {grew("/z", 900 * G), grew("/a", 3 * G)}, {"/z", "/a"}},
        {"both checks", 50 * G, 10 * G, 30 * G,
         {grew("/big", 60 * G), grew("/ok", 30 * G), grew("/much", 49 * G)}, {"/ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the last case the disk is 50 G and the scan grew by 20 G: /big is over the disk,
        // /much fits it but half of 49 G is over 20 G, and half of /ok is 15 G, so only /ok stays.
        EXPECT_EQ(pathsOf(GrowthCheck::plausible(c.growth, c.disk, c.oldTotal, c.newTotal)), c.kept);
    }
}
