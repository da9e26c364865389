// Snapshots and growth: what a snapshot records (and where the cap stops
// it), what counts as growth, how nested growth folds, how a growth moves
// down to the folder that did the growing, and one scan's whole round.
#include "model/guards/GrowthCheck.h"
#include "model/guards/GuardsClock.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
constexpr int64_t kGrowthGB = 1'000'000'000;
const QDateTime kOld = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

SizeSnapshot snap(QHash<QString, int64_t> sizes)
{
    SizeSnapshot s;
    s.date = kOld;
    s.sizes = std::move(sizes);
    s.complete = true;
    return s;
}

QStringList described(const QList<Growth>& list)
{
    QStringList out;
    for (const Growth& g : list)
        out << QStringLiteral("%1 %2→%3").arg(g.path).arg(g.before).arg(g.after);
    return out;
}

struct ClockGuard {
    explicit ClockGuard(const QDateTime& at) { GuardsClock::setForTesting([at] { return at; }); }
    ~ClockGuard() { GuardsClock::setForTesting({}); }
};
}  // namespace

TEST(GrowthCheck, CompareCountsRealGrowthAndNewItemsUnderKnownParents)
{
    struct Case {
        const char* what;
        QHash<QString, int64_t> before, after;
        std::optional<int64_t> disk;
        QStringList growth;
    };
    const Case cases[] = {
        {"grew by 1.1 G to over 1.5×", {{"/a", 800'000'000}}, {{"/a", 1'900'000'000}}, {}, {"/a 800000000→1900000000"}},
        {"grew 1.4 G but stayed under 1.5×", {{"/a", 3 * kGrowthGB}}, {{"/a", 4'400'000'000}}, {}, {}},
        {"grew by less than 1 G", {{"/a", kGrowthGB}}, {{"/a", 1'999'999'999}}, {}, {}},
        {"new under a recorded parent", {{"/p", 1 * kGrowthGB}}, {{"/p", 7 * kGrowthGB}, {"/p/new", 6 * kGrowthGB}}, {},
         {"/p/new 0→6000000000"}},
        {"new under an unrecorded parent", {}, {{"/q/new", 6 * kGrowthGB}}, {}, {}},
        {"new but under 5 G", {{"/p", 1 * kGrowthGB}}, {{"/p/new", 4'900'000'000}}, {}, {}},
        {"new directly under the root at 5 G", {}, {{"/big", 5 * kGrowthGB}}, {}, {"/big 0→5000000000"}},
        {"larger than the disk", {{"/a", kGrowthGB}}, {{"/a", 600 * kGrowthGB}}, 500 * kGrowthGB, {}},
        {"the system's own places never count", {{"/home/ann/.local/share/Trash", kGrowthGB}},
         {{"/home/ann/.local/share/Trash", 9 * kGrowthGB}}, {}, {}},
        {"nested: the deeper one explains 80 %", {{"/a", 10 * kGrowthGB}, {"/a/b", 2 * kGrowthGB}},
         {{"/a", 20 * kGrowthGB}, {"/a/b", 10 * kGrowthGB}}, {}, {"/a/b 2000000000→10000000000"}},
        {"nested: the deeper one explains 60 %, both stay, largest first", {{"/a", 10 * kGrowthGB}, {"/a/b", 2 * kGrowthGB}},
         {{"/a", 20 * kGrowthGB}, {"/a/b", 8 * kGrowthGB}}, {}, {"/a 10000000000→20000000000", "/a/b 2000000000→8000000000"}},
        {"a sibling with the same prefix is not nested", {{"/a", 10 * kGrowthGB}, {"/ab", 2 * kGrowthGB}},
         {{"/a", 20 * kGrowthGB}, {"/ab", 11 * kGrowthGB}}, {}, {"/a 10000000000→20000000000", "/ab 2000000000→11000000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(described(GrowthCheck::compare(snap(c.before), snap(c.after), c.disk)), c.growth);
    }
}

TEST(GrowthCheck, RefineMovesToTheChildThatDidTheGrowing)
{
    struct Case {
        const char* what;
        int64_t bBefore;  // 0: /a/b not in the old snapshot
        int64_t bNow;
        int64_t cNow;  // a child of /a/b
        QString cName;
        QStringList result;
    };
    const Case cases[] = {
        {"b grew by half of it: moves to b", 15 * kGrowthGB, 21 * kGrowthGB, 1 * kGrowthGB, "c", {"/a/b 15000000000→21000000000"}},
        {"b grew by less than half: stays at /a", 17 * kGrowthGB, 21 * kGrowthGB, 1 * kGrowthGB, "c", {"/a 20000000000→30000000000"}},
        {"down to a new child of b (before = size − grew)", 15 * kGrowthGB, 21 * kGrowthGB, 12 * kGrowthGB, "c",
         {"/a/b/c 2000000000→12000000000"}},
        {"ending in a self-managed place drops it", 15 * kGrowthGB, 21 * kGrowthGB, 12 * kGrowthGB, ".Trash", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TreeBuilder b("/");
        b.file("a/b/" + c.cName, c.cNow);
        // The rest of b in pieces too small to move into.
        for (int64_t left = c.bNow - c.cNow, i = 0; left > 0; left -= 5 * kGrowthGB, ++i)
            b.file(QStringLiteral("a/b/rest%1").arg(i), std::min(left, 5 * kGrowthGB));
        b.file("a/other", 30 * kGrowthGB - c.bNow);
        b.finish();
        QHash<QString, int64_t> old{{"/a", 20 * kGrowthGB}};
        if (c.bBefore)
            old.insert("/a/b", c.bBefore);
        const QList<Growth> in{Growth{"/a", 20 * kGrowthGB, 30 * kGrowthGB, kOld}};
        EXPECT_EQ(described(GrowthCheck::refine(in, b.root, snap(old))), c.result);
    }
    // A path no longer in the tree passes unchanged.
    test::TreeBuilder b("/");
    b.file("x", 1);
    b.finish();
    const QList<Growth> gone{Growth{"/gone", 0, 9 * kGrowthGB, kOld}};
    EXPECT_EQ(GrowthCheck::refine(gone, b.root, snap({})), gone);
}

TEST(GrowthCheck, SelfManagedPlaces)
{
    for (const char* yes : {"/System/Library", "/home/ann/.local/share/Trash", "/home/ann/.local/share/Trash/files",
                            "/var/log/journal", "/home/ann/.cache/tracker3", "/.snapshots", "/swapfile",
                            "/home/ann/.Trash", "/tmp", "/home/ann/Library/Caches/com.apple.Safari"})
        EXPECT_TRUE(GrowthCheck::isSelfManaged(yes)) << yes;
    for (const char* no : {"/home/ann/Videos", "/var/log", "/home/ann/.cache", "/home/ann/tmpfiles", "/Systematic"})
        EXPECT_FALSE(GrowthCheck::isSelfManaged(no)) << no;
}

TEST(SizeSnapshotTake, StopsAtTheCapWithOneMoreChildPerEnclosingFolder)
{
    // 20,001 big files fill the cap inside /a/deep; /a and the root each
    // record one more child after it, and nothing further.
    test::TreeBuilder b("/");
    for (int i = 0; i < 20'001; ++i)
        b.file(QStringLiteral("a/deep/f%1").arg(i), 300'000'000 + i);
    b.file("a/second", 200'000'000);
    b.file("a/third", 200'000'000);
    b.file("z/x", 200'000'000);
    b.file("y", 200'000'000);
    b.finish();
    const SizeSnapshot s = SizeSnapshot::take(b.root, true);
    // /a, /a/deep, 20,000 files until the map passes the cap: 20,001 entries…
    // plus one more child of /a (the next largest) and one more of "/".
    EXPECT_TRUE(s.sizes.contains("/a"));
    EXPECT_TRUE(s.sizes.contains("/a/deep"));
    EXPECT_EQ(s.sizes.size(), 20'003);
    int enclosingExtras = 0;
    for (const char* p : {"/a/second", "/a/third", "/z", "/y"})
        enclosingExtras += s.sizes.contains(p) ? 1 : 0;
    EXPECT_EQ(enclosingExtras, 2);
    EXPECT_FALSE(s.sizes.contains("/z/x"));
}

TEST(SnapshotRound, ComparesOnlyCompleteOlderSnapshotsAndKeepsTheCompleteOne)
{
    const QString root = "/data/scanned";  // (a path under /tmp would count as the system's own)
    auto tree = [&](int64_t size) {
        auto b = std::make_unique<test::TreeBuilder>(root);
        b->file("videos/big", size);
        b->finish();
        return b;
    };
    const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    {
        ClockGuard at(t0);
        auto b = tree(2 * kGrowthGB);
        EXPECT_TRUE(GrowthCheck::snapshotRound(b->root, root, true, 100 * kGrowthGB, 0, true).growth.isEmpty());
    }
    {
        // An incomplete scan: no growth, and the complete snapshot stays.
        ClockGuard at(t0.addDays(1));
        auto b = tree(9 * kGrowthGB);
        EXPECT_TRUE(GrowthCheck::snapshotRound(b->root, root, false, 100 * kGrowthGB, 0, true).growth.isEmpty());
        EXPECT_EQ(SizeSnapshot::load(root)->date, t0);
    }
    {
        // Younger than the application's minimum age: no growth.
        ClockGuard at(t0.addSecs(1800));
        auto b = tree(9 * kGrowthGB);
        EXPECT_TRUE(GrowthCheck::snapshotRound(b->root, root, true, 100 * kGrowthGB, 3600, false).growth.isEmpty());
    }
    {
        // A dry run compares but saves nothing.
        ClockGuard at(t0.addDays(2));
        auto b = tree(9 * kGrowthGB);
        const auto round = GrowthCheck::snapshotRound(b->root, root, true, 100 * kGrowthGB, 0, false);
        EXPECT_EQ(described(round.growth), QStringList{root + "/videos/big 2000000000→9000000000"});
        EXPECT_EQ(SizeSnapshot::load(root)->date, t0);
    }
    {
        // A saved snapshot from the future (a clock set back): no growth, the new one is saved.
        ClockGuard at(t0.addDays(-5));
        auto b = tree(9 * kGrowthGB);
        EXPECT_TRUE(GrowthCheck::snapshotRound(b->root, root, true, 100 * kGrowthGB, 0, true).growth.isEmpty());
        EXPECT_EQ(SizeSnapshot::load(root)->date, t0.addDays(-5));
    }
    {
        // An incomplete snapshot replaces an incomplete one.
        SizeSnapshot incomplete = snap({});
        incomplete.complete = false;
        incomplete.save(root);
        ClockGuard at(t0.addDays(3));
        auto b = tree(1 * kGrowthGB);
        GrowthCheck::snapshotRound(b->root, root, false, 100 * kGrowthGB, 0, true);
        EXPECT_EQ(SizeSnapshot::load(root)->date, t0.addDays(3));
    }
}
