// Reading the library's listing pages and item details from fixture answers.
#include "model/photos/PhotoListing.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// Text that doesn't parse, or whose top level is no array, becomes an empty array here. A typing
// error in a fixture thus looks like empty input, not like a parse error.
QJsonArray listingJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

// Rows with kept = false need no further values, since the loop skips their field checks. Kept
// rows must use the id "a" and the dedup key "k", which are compared as fixed texts.
struct EntryCase {
    const char* name;
    const char* entry;
    bool kept;
    int width = 0, height = 0;
    double taken = 0;
    // No duration is a different result from a duration of zero, so the expected value is optional
    // too.
    std::optional<double> duration = std::nullopt;
    bool live = false, favourite = false;
};

TEST(PhotoListing, EntriesTable)
{
    // Times arrive in milliseconds and leave in seconds: 1700000000123 becomes 1700000000.123,
    // 5000 becomes 5, and the duration 2500 becomes 2.5. The id, the preview text and the dedup
    // key are required; a missing size or date only leaves zero.
    const EntryCase cases[] = {
        {"full", R"(["a",["https://t/a",4000,3000],1700000000123,"k",0,0,0,[[1,2]],{"76647426":[2500],"146008172":[],"163238866":[1]}])",
         true, 4000, 3000, 1700000000.123, 2.5, true, true},
        {"hidden by a list holding 27", R"(["a",["t",1,1],0,"k",0,0,0,[[3,27]],{}])", false},
        {"27 directly in element 7 stays", R"(["a",["t",1,1],0,"k",0,0,0,[27],{}])", true, 1, 1},
        {"27.9 in a list counts as 27", R"(["a",["t",1,1],0,"k",0,0,0,[[27.9]]])", false},
        {"only the preview address", R"(["a",["t"],5000,"k"])", true, 0, 0, 5},
        {"width but no height", R"(["a",["t",640],0,"k"])", true, 640, 0},
        {"taken null", R"(["a",["t",2,3],null,"k"])", true, 2, 3, 0},
        {"last element no dictionary", R"(["a",["t",2,3],0,"k",[1]])", true, 2, 3},
        {"duration not a number", R"(["a",["t"],0,"k",{"76647426":["x"],"163238866":[0]}])", true},
        {"no id", R"([1,["t"],0,"k"])", false},
        {"empty", R"([])", false},
        {"no dedup key", R"(["a",["t"],0])", false},
        {"dedup key not text", R"(["a",["t"],0,5])", false},
        {"preview list empty", R"(["a",[],0,"k"])", false},
        {"preview not text", R"(["a",[7],0,"k"])", false},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = PhotoListing::readEntry(listingJson(c.entry));
        // A mismatch ends the whole test, so the rows after it don't run. Past this line an empty
        // item can only be a row that was meant to be dropped.
        ASSERT_EQ(item.has_value(), c.kept);
        if (!item)
            continue;
        EXPECT_EQ(item->id, QStringLiteral("a"));
        EXPECT_EQ(item->dedupKey, QStringLiteral("k"));
        EXPECT_EQ(item->width, c.width);
        EXPECT_EQ(item->height, c.height);
        EXPECT_DOUBLE_EQ(item->taken, c.taken);
        EXPECT_EQ(item->duration, c.duration);
        EXPECT_EQ(item->isLivePhoto, c.live);
        EXPECT_EQ(item->isFavorite, c.favourite);
        EXPECT_FALSE(item->fileName || item->size || item->spaceTaken || item->isOriginalQuality);
    }
}

TEST(PhotoListing, PagesAndTokens)
{
    // An unreadable entry is dropped without losing its neighbours: the first row has three
    // entries and counts 2. The token is read apart from the list, so a null list can still lead
    // to a next page, while an empty or non-text token means there is none.
    struct Case {
        const char* answer;
        int count;
        std::optional<QString> next;
    } cases[] = {
        {R"([[["a",["t"],0,"k"],["b",["t"],0,"k"],[1]],"tok"])", 2, QStringLiteral("tok")},
        {R"([[["a",["t"],0,"k"]],""])", 1, std::nullopt},
        {R"([[["a",["t"],0,"k"]]])", 1, std::nullopt},
        {R"([null,"tok"])", 0, QStringLiteral("tok")},
        {R"([[1,2],5])", 0, std::nullopt},
        {R"([])", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const PhotoListing::Page page = PhotoListing::readPage(listingJson(c.answer));
        EXPECT_EQ(page.items.size(), c.count);
        EXPECT_EQ(page.next, c.next);
    }
    EXPECT_TRUE(PhotoListing::readPage(QJsonValue(QStringLiteral("x"))).items.isEmpty());
    // The page token is element 0 of the request, and the first page sends null there, not an
    // empty text. Comparing the compact text also fixes the order and type of the other elements.
    EXPECT_EQ(QJsonDocument(PhotoListing::listRequest(std::nullopt)).toJson(QJsonDocument::Compact),
              QByteArray("[null,null,500,null,1,3]"));
    EXPECT_EQ(QJsonDocument(PhotoListing::listRequest(QStringLiteral("t\"1"))).toJson(QJsonDocument::Compact),
              QByteArray(R"(["t\"1",null,500,null,1,3])"));
}

TEST(PhotoListing, DetailsTable)
{
    // f: [?, ?, ?, name, ?, ?, ?, ?, ?, size, quality list]
    const QJsonArray answer = listingJson(R"([[null,[
        ["full",[0,0,0,"IMG_1.jpg",0,0,0,0,0,123456,[0,4000,2]]],
        ["saver",[0,0,0,"IMG_2.jpg",0,0,0,0,0,99,[0,50,1]]],
        ["noquality",[0,0,0,"c.jpg",0,0,0,0,0,7]],
        ["shortquality",[0,0,0,5,0,0,0,0,0,"8",[0,77]]],
        ["empty",[]],
        [5,[0,0,0,"x"]],
        ["nolist","x"],
        ["twice",[0,0,0,"first"]],
        ["twice",[0,0,0,"second"]]
    ]]])");
    // Nine entries give six results: the one with a numeric id and the one without a list are
    // dropped, and the second "twice" overwrites the first.
    const auto d = PhotoListing::readDetails(answer);
    using D = PhotoListing::Details;
    EXPECT_EQ(d.value("full"), (D{QStringLiteral("IMG_1.jpg"), 123456, 4000, true}));
    EXPECT_EQ(d.value("saver"), (D{QStringLiteral("IMG_2.jpg"), 99, 50, false}));
    EXPECT_EQ(d.value("noquality"), (D{QStringLiteral("c.jpg"), 7, std::nullopt, std::nullopt}));
    // Values of the wrong type are left unset, not converted: the name 5 and the size "8" both
    // vanish. The quality list [0,77] still gives 77, but its missing third element leaves the
    // quality flag unset.
    EXPECT_EQ(d.value("shortquality"), (D{std::nullopt, std::nullopt, 77, std::nullopt}));
    // value() also returns a default Details for an unknown id, so only contains() tells an entry
    // with no details from an absent one.
    EXPECT_TRUE(d.contains("empty"));
    EXPECT_EQ(d.value("empty"), D{});
    EXPECT_FALSE(d.contains("nolist"));
    EXPECT_EQ(d.value("twice").fileName, QStringLiteral("second"));
    EXPECT_EQ(d.size(), 6);
    // Each text breaks the nesting at another depth, and all of them must end in an empty result.
    for (const char* bad : {"[]", "[[1]]", "[[null,5]]", "[5]"})
        EXPECT_TRUE(PhotoListing::readDetails(listingJson(bad)).isEmpty()) << bad;
}

}  // namespace
}  // namespace korvane
