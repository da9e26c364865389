// Moving online items to the service's trash through a scripted channel,
// forgetting them from every list, and the storage figures.
#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoRequests.h"
#include "model/scan/Fmt.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedPhotoChannel.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::ScriptedPhotoChannel;
using Answer = ScriptedPhotoChannel::Answer;

// An item of 4000 by 3000 taking 1000 bytes of storage. Passing no value for space makes one whose
// storage use is unknown, which is different from zero.
GPhotoItem gitem(const QString& id, std::optional<int64_t> space = 1000)
{
    GPhotoItem g;
    g.id = id;
    g.thumb = QStringLiteral("https://lh3.fake.test/") + id;
    g.width = 4000;
    g.height = 3000;
    g.spaceTaken = space;
    return g;
}

// A GooglePhotos whose service calls go to a scripted channel. Tests script the answers they care
// about; requests without a script still get an answer that counts as success, as the runs without
// a scripted trash call show.
struct Model {
    std::shared_ptr<ScriptedPhotoChannel> channel = std::make_shared<ScriptedPhotoChannel>();
    std::unique_ptr<GooglePhotos> photos;
    Model()
    {
        GooglePhotos::Services s;
        s.channel = channel;
        photos = std::make_unique<GooglePhotos>(s);
    }
    // Spins the event loop until the condition holds. A failed ASSERT leaves just this method, so
    // the checks after it still run.
    void settle(const std::function<bool()>& done) { ASSERT_TRUE(test::spinUntil(done)); }
};

QString compact(const QJsonValue& v)
{
    // Works for arrays, which the requests here are; another kind of value would turn into an
    // empty array and print as [].
    return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
}

TEST(GooglePhotosTrash, RequestShapes)
{
    // The ids form a flat list at position 2, the place where later tests count the size of a
    // batch.
    EXPECT_EQ(compact(PhotoRequests::trash({"a", "b"})), QStringLiteral("[null,1,[\"a\",\"b\"],3]"));
    const QString details = compact(PhotoRequests::details({"x", "y"}));
    // Details wrap each id in an array of its own, unlike the trash request with its plain
    // strings.
    EXPECT_TRUE(details.startsWith(QStringLiteral("[[[[[\"x\"],[\"y\"]]],[[null,"))) << details.toStdString();
    const QJsonArray mask = PhotoRequests::details({"x"})[0][1][0].toArray();
    ASSERT_EQ(mask.size(), 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(mask[i].isArray(), i == 24 || i == 35) << i;
    EXPECT_EQ(compact(PhotoRequests::saverOn()), QStringLiteral("[null,null,null,null,null,null,[[1]]]"));
}

TEST(GooglePhotosTrash, SixHundredIdsGoInBatchesAndAFailureStopsTheRest)
{
    Model m;
    QList<GPhotoItem> items;
    QStringList ids;
    for (int i = 0; i < 600; ++i) {
        // Padding to three digits gives id000 to id599, so the batch borders can be read from the
        // names: the second batch begins at id250.
        items << gitem(QStringLiteral("id%1").arg(i, 3, 10, QLatin1Char('0')));
        ids << items.last().id;
    }
    m.photos->items.set(items);
    m.photos->selected.set(QSet<QString>(ids.cbegin(), ids.cend()));
    // The second batch is refused. Since 600 ids make batches of 250, 250 and 100, one batch
    // should be left that is never sent.
    m.channel->script[PhotoRequests::kTrash] = {Answer::ok(QJsonArray()),
                                                Answer::fail("Google Photos didn't answer: HTTP 500")};
    m.photos->trash(ids);
    // The flag is up as soon as trash() returns, and that is what makes the repeated call below do
    // nothing.
    EXPECT_TRUE(m.photos->trashing());
    m.photos->trash(ids);  // ignored while the first runs
    m.settle([&] { return !m.photos->trashing(); });

    QList<int> sizes;
    for (const auto& c : m.channel->calls)
        if (c.id == PhotoRequests::kTrash)
            sizes << int(c.request.toArray()[2].toArray().size());
    // The refused batch was sent, so it appears here; the last 100 ids don't.
    EXPECT_EQ(sizes, (QList<int>{250, 250}));
    EXPECT_EQ(m.channel->calls.first().request.toArray()[2].toArray().first().toString(), "id000");
    EXPECT_EQ(m.photos->trashNote(),
              std::optional<QString>("Stopped: Google Photos didn't answer: HTTP 500 250 went to the trash before that."));
    // Just the confirmed 250 items leave the list and the selection. The 350 others are still
    // online, so they must remain listed and selected for another try.
    EXPECT_EQ(m.photos->items().size(), 350);
    EXPECT_EQ(m.photos->items().first().id, "id250");
    EXPECT_EQ(m.photos->selected().size(), 350);
    EXPECT_TRUE(m.photos->selected().contains("id599"));
    EXPECT_FALSE(m.photos->selected().contains("id000"));
    EXPECT_EQ(m.channel->count(PhotoRequests::kBinList), 1);  // the trash figures were read again

    // All batches through: three requests, the note with the sizes.
    Model ok;
    ok.photos->items.set(items);
    // The unknown id is dropped before the batches are cut. The third one has 100 ids, not 101,
    // and the note speaks of 600.
    ok.photos->trash(ids + QStringList{"not-listed"});
    ok.settle([&] { return !ok.photos->trashing(); });
    EXPECT_EQ(ok.channel->count(PhotoRequests::kTrash), 3);
    // Looking at calls[2] also fixes the order: the three trash requests go out one after another,
    // with no other call between them.
    EXPECT_EQ(ok.channel->calls[2].request.toArray()[2].toArray().size(), 100);
    // 600 items at 1000 bytes of storage come to 600000.
    EXPECT_EQ(ok.photos->trashNote(), std::optional<QString>(QStringLiteral("600 moved to Google Photos' trash (")
                                                             + Fmt::bytes(600000)
                                                             + "). They still count against your storage until you "
                                                               "empty the trash."));
    EXPECT_TRUE(ok.photos->items().isEmpty());
}

TEST(GooglePhotosTrash, FirstBatchFailingChangesNoListAndUnsizedItemsCountZero)
{
    Model m;
    m.photos->items.set({gitem("a"), gitem("b", std::nullopt)});
    m.channel->script[PhotoRequests::kTrash] = {Answer::fail("Sign in to Google Photos first.")};
    m.photos->trash({"a"});
    m.settle([&] { return !m.photos->trashing(); });
    // With nothing moved, the note gives the reason alone and leaves out the sentence about items
    // that went before.
    EXPECT_EQ(m.photos->trashNote(), std::optional<QString>("Stopped: Sign in to Google Photos first."));
    EXPECT_EQ(m.photos->items().size(), 2);

    Model n;
    n.photos->items.set({gitem("a", std::nullopt)});
    n.photos->trash({"a"});
    n.settle([&] { return !n.photos->trashing(); });
    // Unknown storage use counts as 0 bytes in the sum, while the item itself still counts as one
    // moved.
    EXPECT_EQ(n.photos->trashNote(), std::optional<QString>(QStringLiteral("1 moved to Google Photos' trash (")
                                                            + Fmt::bytes(0)
                                                            + "). They still count against your storage until you "
                                                              "empty the trash."));
    // Nothing listed: nothing happens.
    n.photos->trash({"zzz"});
    // Checked straight after the call, without waiting: ids that match no listed item start no
    // request at all.
    EXPECT_FALSE(n.photos->trashing());
}

// The defaults make items equal in sharpness, so a test has to name a value where the choice of
// keeper should depend on it.
PhotoItem pitem(const char* id, double sharp = 0.1, int64_t size = 10, bool fav = false)
{
    return PhotoItem{.id = id, .size = size, .isFavorite = fav, .sharp = sharp};
}

QStringList groupIDs(const PhotoGroup& g)
{
    // Keeps the order of the group, which the tests compare along with the members.
    QStringList out;
    for (const auto& p : g.items)
        out << p.id;
    return out;
}

TEST(GooglePhotosTrash, ForgetRebuildsGroupsAndKeepsKeepers)
{
    Model m;
    m.photos->items.set({gitem("a"), gitem("b"), gitem("c"), gitem("d"), gitem("e"), gitem("f"), gitem("g"),
                         gitem("h"), gitem("i"), gitem("j")});
    // Copies a, b, c; look-alikes d, e, f, g with keeper g (not the analyser's
    // choice: e is sharpest); look-alikes h, i, j with keeper h.
    PhotoGroup copies({pitem("a"), pitem("b"), pitem("c")});
    PhotoGroup series({pitem("d"), pitem("e", 0.9), pitem("f"), pitem("g")});
    // The keeper is a position in items, not an id. Once e and f are removed, g moves from
    // position 3 to 1, so the number has to be worked out again or it would point past the end.
    series.keeper = 3;
    PhotoGroup other({pitem("h", 0.5), pitem("i", 0.1), pitem("j", 0.2)});
    // Keeper h is among the forgotten items, so this group needs a new one: j with 0.2 beats i
    // with 0.1.
    other.keeper = 0;
    PhotoReport r;
    r.similar = {series, other};
    r.screenshots = {pitem("b")};
    r.count = 10;
    m.photos->report.set(r);
    m.photos->duplicates.set({copies});
    // A match names its online partner in the third field, while the ticks below go by path.
    // Forgetting a must therefore drop /p/1.jpg from the matches and, by way of that match, from
    // the ticks.
    m.photos->macMatches.set(QList<MacMatch>{{"/p/1.jpg", 5, "a"}, {"/p/2.jpg", 6, "d"}});
    m.photos->matchTicked.set({"/p/1.jpg", "/p/2.jpg"});
    m.photos->selected.set({"a", "b", "e"});

    // The chosen ids touch each list in a different way: copies shrink to one, series loses
    // members but not its keeper, and other loses its keeper.
    m.photos->forget({"a", "b", "e", "f", "h"});
    EXPECT_TRUE(m.photos->duplicates().isEmpty());  // one copy left: the group goes
    ASSERT_EQ(m.photos->report()->similar.size(), 2);
    const PhotoGroup& kept = m.photos->report()->similar[0];
    EXPECT_EQ(groupIDs(kept), (QStringList{"d", "g"}));
    EXPECT_EQ(kept.items[kept.keeper].id, "g");  // the look-over's keeper survives
    // A group with changed members gets a new id, so nothing that remembers the old one mistakes
    // it for the same group.
    EXPECT_NE(kept.id, series.id);
    const PhotoGroup& rekept = m.photos->report()->similar[1];
    EXPECT_EQ(groupIDs(rekept), (QStringList{"i", "j"}));
    EXPECT_EQ(rekept.items[rekept.keeper].id, "j");  // keeper gone: the sharper one
    EXPECT_TRUE(m.photos->report()->screenshots.isEmpty());
    EXPECT_EQ(m.photos->report()->count, 10);  // counts stay
    EXPECT_EQ(m.photos->macMatches()->size(), 1);
    EXPECT_EQ(m.photos->matchTicked(), QSet<QString>{"/p/2.jpg"});
    EXPECT_TRUE(m.photos->selected().isEmpty());
    // Ten items less the five forgotten ones.
    EXPECT_EQ(m.photos->items().size(), 5);
}

// Builds a details answer in which the records carry the same size. The figure goes to position 9,
// and with quality set it is repeated inside an array at position 10, where storage use is read
// from.
QJsonArray detailsAnswer(int records, int64_t each, bool quality = true)
{
    QJsonArray list;
    for (int i = 0; i < records; ++i) {
        QJsonArray d;
        for (int k = 0; k < 10; ++k)
            d.append(k == 9 ? QJsonValue(double(each)) : QJsonValue());
        // Without this array a record ends at position 9, which makes the reader fall back to the
        // plain size.
        if (quality)
            d.append(QJsonArray{QJsonValue(), double(each), 2});
        list.append(QJsonArray{QStringLiteral("t%1").arg(i), d});
    }
    return QJsonArray{QJsonArray{QJsonValue(), list}};
}

// The entries hold nothing but an id, so sizes have to come from details calls. With n at 0 the
// answer is a list without entries, which reads as an empty trash and not as a failure.
QJsonArray binList(int n)
{
    QJsonArray entries;
    for (int i = 0; i < n; ++i)
        entries.append(QJsonArray{QStringLiteral("t%1").arg(i)});
    return QJsonArray{entries};
}

TEST(GooglePhotosStorage, ReadingTheBin)
{
    struct Case {
        const char* name;
        int items;
        QList<Answer> details;
        std::optional<GooglePhotos::Bin> bin;
        int detailCalls;
    };
    // The 4,500 ids need chunks of 2000, 2000 and 500, and at 3 bytes each they add up to 13500.
    // If the third chunk fails the result is no value, since 12000 would pass for a complete sum.
    // An empty trash needs no details call to give zero.
    const std::vector<Case> cases = {
        {"empty", 0, {}, GooglePhotos::Bin{0, 0}, 0},
        {"4,500 items: three calls", 4500,
         {Answer::ok(detailsAnswer(2000, 3)), Answer::ok(detailsAnswer(2000, 3)), Answer::ok(detailsAnswer(500, 3))},
         GooglePhotos::Bin{4500, 13500}, 3},
        {"third call fails: no partial sum", 4500,
         {Answer::ok(detailsAnswer(2000, 3)), Answer::ok(detailsAnswer(2000, 3)), Answer::fail("HTTP 500")},
         std::nullopt, 3},
        {"size at position 9 when no space taken", 2, {Answer::ok(detailsAnswer(2, 7, false))},
         GooglePhotos::Bin{2, 14}, 1},
    };
    for (const Case& c : cases) {
        Model m;
        m.channel->script[PhotoRequests::kBinList] = {Answer::ok(binList(c.items))};
        m.channel->script[PhotoRequests::kDetails] = c.details;
        // An old figure is planted first. If the reading left it in place on failure, the 99 would
        // show up here.
        m.photos->bin.set(GooglePhotos::Bin{99, 99});
        auto f = m.photos->readBin();
        // readBin() works through the event loop, so its future finishes while settle() spins it.
        m.settle([&] { return f.isFinished(); });
        EXPECT_EQ(m.photos->bin(), c.bin) << c.name;
        EXPECT_EQ(m.channel->count(PhotoRequests::kDetails), c.detailCalls) << c.name;
        EXPECT_EQ(m.channel->count(PhotoRequests::kBinList), 1) << c.name;
        if (c.items == 4500) {
            // The last request must hold the remaining 500 ids; this is checked in the failing
            // case too, because that chunk is sent before it is refused.
            EXPECT_EQ(m.channel->calls.last().request.toArray()[0][0][0].toArray().size(), 500) << c.name;
        }
    }
    Model broken;
    broken.channel->script[PhotoRequests::kBinList] = {Answer::fail("Sign in to Google Photos first.")};
    auto f = broken.photos->readBin();
    broken.settle([&] { return f.isFinished(); });
    // When the list itself can't be read, the trash is unknown, and unknown is kept apart from
    // empty.
    EXPECT_FALSE(broken.photos->bin().has_value());
}

TEST(GooglePhotosStorage, EmptyingTheBinAndStorageSaver)
{
    Model m;
    // The list is read again after emptying, and no entries in it is what confirms the success.
    m.channel->script[PhotoRequests::kBinList] = {Answer::ok(binList(0))};
    m.channel->script[PhotoRequests::kQuota] = {
        Answer::ok(QJsonArray{0, 0, 0, 0, 0, 0, QJsonArray{100, "+200", 0, "abc"}})};
    // The size in the note comes from this earlier reading, as the service's answer to emptying
    // isn't given one here.
    m.photos->bin.set(GooglePhotos::Bin{3, 5000000});
    m.photos->emptyBin();
    m.photos->emptyBin();  // a second request while the first runs
    m.settle([&] { return !m.photos->emptyingBin(); });
    EXPECT_EQ(m.channel->count(PhotoRequests::kEmptyBin), 1);
    EXPECT_EQ(m.photos->trashNote(), std::optional<QString>(QStringLiteral("Trash emptied: ") + Fmt::bytes(5000000)
                                                            + " of your Google storage is free again."));
    EXPECT_EQ(m.photos->quota(), std::optional<GooglePhotos::Quota>(GooglePhotos::Quota{100, 200, 0}));

    Model never;  // the trash was never read: no size in the note
    never.channel->script[PhotoRequests::kBinList] = {Answer::ok(binList(0))};
    never.photos->emptyBin();
    never.settle([&] { return !never.photos->emptyingBin(); });
    EXPECT_EQ(never.photos->trashNote(), std::optional<QString>("Trash emptied."));
    EXPECT_FALSE(never.photos->quota().has_value());  // the quota answer was too short

    Model left;  // the service leaves items in the trash
    // The request to empty is answered without an error, yet one item is still listed afterwards.
    // The note follows the list and not the answer.
    left.channel->script[PhotoRequests::kBinList] = {Answer::ok(binList(1))};
    left.photos->emptyBin();
    left.settle([&] { return !left.photos->emptyingBin(); });
    EXPECT_EQ(left.photos->trashNote(), std::optional<QString>("Google didn't empty the trash. Try again in a moment."));

    Model failing;
    failing.channel->script[PhotoRequests::kEmptyBin] = {Answer::fail("Google Photos didn't answer: HTTP 500")};
    failing.photos->emptyBin();
    failing.settle([&] { return !failing.photos->emptyingBin(); });
    EXPECT_EQ(failing.photos->trashNote(),
              std::optional<QString>("Couldn't empty the trash: Google Photos didn't answer: HTTP 500"));
    // A refused request ends the run there: nothing was freed, so the storage figures are not
    // asked for again.
    EXPECT_EQ(failing.channel->count(PhotoRequests::kQuota), 0);

    struct Saver {
        QJsonValue answer;
        std::optional<bool> state;
        const char* note;
    };
    // Places the value at position 5 of an inner array, itself at position 9 of the entry, with
    // nulls before both. That is the path by which the setting is read.
    auto saverAnswer = [](const QJsonValue& v) {
        QJsonArray inner;
        for (int i = 0; i < 5; ++i)
            inner.append(QJsonValue());
        inner.append(v);
        QJsonArray e;
        for (int i = 0; i < 9; ++i)
            e.append(QJsonValue());
        e.append(inner);
        return QJsonArray{e};
    };
    // A 2 means on and a 3 means off, while 1 or an answer too short to hold the field leaves the
    // setting unknown. Off and unknown differ in the stored state but share a note, since neither
    // confirms the change.
    const std::vector<Saver> savers = {
        {saverAnswer(2), true, "Storage saver is on: new photos and videos are uploaded at a smaller size."},
        {saverAnswer(3), false, "Google didn't confirm the change. Try again, or open Google Photos' settings."},
        {saverAnswer(1), std::nullopt, "Google didn't confirm the change. Try again, or open Google Photos' settings."},
        {QJsonArray{QJsonArray{1, 2}}, std::nullopt,
         "Google didn't confirm the change. Try again, or open Google Photos' settings."},
    };
    for (const Saver& s : savers) {
        Model sm;
        // The script answers the read that follows the change. The state is taken from this
        // reading, so a request that went through is not enough to report the setting as on.
        sm.channel->script[PhotoRequests::kSaverRead] = {Answer::ok(s.answer)};
        sm.photos->turnOnStorageSaver();
        sm.photos->turnOnStorageSaver();
        sm.settle([&] { return !sm.photos->savingSetting(); });
        // The second call above came while the first was running and sent nothing.
        EXPECT_EQ(sm.channel->count(PhotoRequests::kSaverSet), 1);
        EXPECT_EQ(sm.photos->storageSaver(), s.state) << s.note;
        EXPECT_EQ(sm.photos->trashNote(), std::optional<QString>(s.note));
    }
    Model refused;
    refused.channel->script[PhotoRequests::kSaverSet] = {Answer::fail("Sign in to Google Photos first.")};
    refused.photos->turnOnStorageSaver();
    refused.settle([&] { return !refused.photos->savingSetting(); });
    // Here the change itself was refused, so the note gives the service's reason instead of saying
    // that the change wasn't confirmed.
    EXPECT_EQ(refused.photos->trashNote(),
              std::optional<QString>("Couldn't change the setting: Sign in to Google Photos first."));
}

TEST(GooglePhotosStorage, CompressEstimateAndBigItems)
{
    // Makes an item that qualifies for compressing: original quality, storage in use and a neutral
    // file name. A duration turns it into a video, and the cases below then break one condition at
    // a time.
    auto original = [](const char* id, int w, int h, int64_t space, std::optional<double> duration = {},
                       const char* name = "IMG.jpg") {
        GPhotoItem g = gitem(id, space);
        g.width = w;
        g.height = h;
        g.duration = duration;
        g.isOriginalQuality = true;
        g.fileName = QString::fromLatin1(name);
        return g;
    };
    struct Case {
        const char* name;
        GPhotoItem item;
        int count;
        int64_t takes, frees;
    };
    GPhotoItem saver = original("s", 8000, 6000, 900);
    // False says the item is known to be compressed already, while the reset below says nothing is
    // known. Both are left out, so an estimate never rests on a guess.
    saver.isOriginalQuality = false;
    GPhotoItem unknownQuality = original("q", 8000, 6000, 900);
    unknownQuality.isOriginalQuality.reset();
    // Photos are judged by pixels: 4000 by 3000 is 12 million and frees nothing, 8000 by 6000 is
    // 48 million and frees 2,000,000 of 3,000,000 bytes. A 3840 by 2160 video frees 3,000,000 of
    // 4,000,000. An item that frees nothing because it is small still counts in the number and in
    // the space taken; an excluded one adds to none of the three figures.
    const std::vector<Case> cases = {
        {"12 MP frees nothing", original("a", 4000, 3000, 3000000), 1, 3000000, 0},
        {"48 MP frees two thirds", original("b", 8000, 6000, 3000000), 1, 3000000, 2000000},
        {"4K video frees three quarters", original("c", 3840, 2160, 4000000, 12.0), 1, 4000000, 3000000},
        {"1080p video frees nothing", original("d", 1920, 1080, 4000000, 12.0), 1, 4000000, 0},
        {"Pixel files are free anyway", original("e", 8000, 6000, 3000000, {}, "PXL_20240101.jpg"), 0, 0, 0},
        {"storage saver copies are not counted", saver, 0, 0, 0},
        {"unknown quality not counted", unknownQuality, 0, 0, 0},
        {"no space taken not counted", original("f", 8000, 6000, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        Model m;
        m.photos->items.set({c.item});
        EXPECT_EQ(m.photos->compressEstimate(), (GooglePhotos::CompressEstimate{c.count, c.takes, c.frees})) << c.name;
    }
    // The cached figures follow changes of the list.
    Model m;
    m.photos->items.set({original("b", 8000, 6000, 3000000)});
    EXPECT_EQ(m.photos->compressEstimate().count, 1);
    m.photos->items.set({original("b", 8000, 6000, 3000000), original("c", 3840, 2160, 4000000, 12.0)});
    // 2,000,000 from the photo and 3,000,000 from the video. The call before this one filled the
    // cache, so a cache that outlived the change of items would still answer 2,000,000.
    EXPECT_EQ(m.photos->compressEstimate().frees, 5000000);

    GPhotoItem sizedOnly = gitem("sized", std::nullopt);
    // With no storage figure the plain size stands in, so this item ranks with 5,000,000. The next
    // one has neither figure and is left out, as there is nothing to rank it by.
    sizedOnly.size = 5000000;
    GPhotoItem neither = gitem("none", std::nullopt);
    GPhotoItem video = gitem("video", 9000000);
    video.duration = 3.5;
    GPhotoItem shot = gitem("shot", 10);
    shot.fileName = QStringLiteral("my Screenshot.png");
    m.photos->items.set({sizedOnly, neither, video, shot});
    const QList<PhotoItem> big = m.photos->bigItems();
    // Four items go in and three come out, largest first: 9,000,000, then 5,000,000, then 10.
    ASSERT_EQ(big.size(), 3);
    EXPECT_EQ(big[0].id, "video");
    // The duration of 3.5 is what marks the item as a video; its file name was never set.
    EXPECT_TRUE(big[0].isVideo);
    EXPECT_EQ(big[1].id, "sized");
    EXPECT_EQ(big[1].size, 5000000);
    EXPECT_TRUE(big[2].isScreenshot);  // "screenshot" anywhere in the name counts here
    // The test gives no light value anywhere, and 0.5 is what bigItems() fills in.
    EXPECT_EQ(big[2].light, 0.5);
}

}  // namespace
}  // namespace korvane
