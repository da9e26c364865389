// The path-to-size table behind placeholder sizes: exact bytes as keys, the
// first size kept, and every path still found after the table has grown
// far past what it was sized for.
#include "platform/PathSizes.h"

#include <gtest/gtest.h>
#include <string>

using korvane::platform::PathSizes;
using namespace std::string_literals;

TEST(PathSizesTest, KeysAreTheExactBytesAndTheFirstSizeStays)
{
    PathSizes sizes;
    EXPECT_TRUE(sizes.isEmpty());
    EXPECT_EQ(sizes.find("a.nextcloud"), std::nullopt);

    struct Row {
        std::string path;
        int64_t size;
        bool added;
    } rows[] = {
        {"a.nextcloud", 1, true},
        {"a.nextcloud", 2, false},        // listed again: the first size stays
        {"A.nextcloud", 3, true},         // letter case counts
        {"dir/a.nextcloud", 4, true},
        {"Straße/ü.nextcloud", 5, true},  // UTF-8 as bytes
        {"\xff\xfe.nextcloud", 6, true},  // not UTF-8 at all
        {"a\0b.nextcloud"s, 7, true},     // a byte of zero inside
        {"a", 8, true},                   // a prefix of another path
        {"", 9, true},
        {"zero", 0, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sizes.insert(r.path, r.size), r.added) << r.path;
    EXPECT_EQ(sizes.size(), 9u);
    EXPECT_EQ(sizes.find("a.nextcloud"), 1);
    EXPECT_EQ(sizes.find("A.nextcloud"), 3);
    EXPECT_EQ(sizes.find("dir/a.nextcloud"), 4);
    EXPECT_EQ(sizes.find("Straße/ü.nextcloud"), 5);
    EXPECT_EQ(sizes.find("\xff\xfe.nextcloud"), 6);
    EXPECT_EQ(sizes.find("a\0b.nextcloud"s), 7);
    EXPECT_EQ(sizes.find("a"), 8);
    EXPECT_EQ(sizes.find(""), 9);
    EXPECT_EQ(sizes.find("zero"), 0);
    EXPECT_EQ(sizes.find("a\0b"s), std::nullopt);
    EXPECT_EQ(sizes.find("a\0"s), std::nullopt);  // a stored path with the zeros after it
    EXPECT_EQ(sizes.find("zero\0\0\0\0"s), std::nullopt);
    EXPECT_EQ(sizes.find("dir"), std::nullopt);
    EXPECT_EQ(sizes.find("a.nextclou"), std::nullopt);

    // Every path once, in the order given.
    std::string seen;
    sizes.forEach([&](std::string_view path, int64_t size) { seen += std::string(path) + "=" + std::to_string(size) + ";"; });
    EXPECT_EQ(seen, "a.nextcloud=1;A.nextcloud=3;dir/a.nextcloud=4;Straße/ü.nextcloud=5;\xff\xfe.nextcloud=6;"s
                        + "a\0b.nextcloud=7;"s + "a=8;=9;zero=0;");
}

TEST(PathSizesTest, GrowingPastItsSizeLosesNothing)
{
    for (const size_t reserved : {size_t(0), size_t(10), size_t(1000)}) {
        SCOPED_TRACE(reserved);
        PathSizes sizes;
        sizes.reserve(reserved);
        const int count = 50000;
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(sizes.insert("folder " + std::to_string(i % 97) + "/file " + std::to_string(i), i));
        EXPECT_EQ(sizes.size(), size_t(count));
        sizes.reserve(count * 4);  // room made once it is full places everything again
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(sizes.find("folder " + std::to_string(i % 97) + "/file " + std::to_string(i)), i);
        EXPECT_EQ(sizes.find("folder 0/file 1"), std::nullopt);
        int next = 0;
        sizes.forEach([&](std::string_view path, int64_t size) {
            EXPECT_EQ(size, next);
            EXPECT_EQ(path, "folder " + std::to_string(next % 97) + "/file " + std::to_string(next));
            ++next;
        });
        EXPECT_EQ(next, count);
    }
}

// Paths of every length from 0 to 40 (so every amount of padding between
// them) come back whole and in order, and compare equal to the same paths
// given in the other order; a copy and a moved table keep them all.
TEST(PathSizesTest, PathsOfEveryLengthWalkBackInOrder)
{
    PathSizes forward, backward;
    for (int n = 0; n <= 40; ++n)
        forward.insert(std::string(size_t(n), 'k'), n);
    for (int n = 40; n >= 0; --n)
        backward.insert(std::string(size_t(n), 'k'), n);
    int next = 0;
    forward.forEach([&](std::string_view path, int64_t size) {
        EXPECT_EQ(path, std::string(size_t(next), 'k'));
        EXPECT_EQ(size, next);
        ++next;
    });
    EXPECT_EQ(next, 41);
    EXPECT_TRUE(forward == backward);
    const PathSizes copy = forward;
    EXPECT_TRUE(copy == backward);
    PathSizes moved = std::move(forward);
    EXPECT_TRUE(moved == backward);
    EXPECT_TRUE(forward.isEmpty());
    EXPECT_EQ(forward.find(""), std::nullopt);
    forward.insert("again", 1);  // a table moved from is empty and usable
    EXPECT_EQ(forward.find("again"), 1);
}

// A path read from the table itself and given back (a prefix of one it
// holds) while the table grows: the block moves under it, so the path must
// be taken before the block grows.
TEST(PathSizesTest, APathOfTheTableItselfCanBeGivenBack)
{
    PathSizes sizes;
    sizes.insert(std::string(2000, 'a'), 2000);
    for (int length = 1999; length >= 1500; --length) {
        std::string_view last;
        sizes.forEach([&](std::string_view path, int64_t) { last = path; });
        ASSERT_TRUE(sizes.insert(last.substr(0, size_t(length)), length));
    }
    for (int length = 1500; length <= 2000; ++length)
        ASSERT_EQ(sizes.find(std::string(size_t(length), 'a')), length);
}

TEST(PathSizesTest, EqualMeansTheSamePathsWithTheSameSizes)
{
    PathSizes a, b;
    a.insert("x", 1);
    a.insert("y", 2);
    b.insert("y", 2);
    b.insert("x", 1);
    EXPECT_TRUE(a == b);  // order doesn't matter
    PathSizes c = b;
    c.insert("z", 3);
    EXPECT_FALSE(a == c);
    PathSizes d;
    d.insert("x", 1);
    d.insert("y", 5);
    EXPECT_FALSE(a == d);  // another size
    PathSizes e;
    e.insert("x", 1);
    e.insert("w", 2);
    EXPECT_FALSE(a == e);  // as many paths, another one
    EXPECT_TRUE(PathSizes() == PathSizes());
}
