// The library scan on a scripted channel: its calls, its state lines, stops
// and failures.
#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoListing.h"
#include "model/photos/PhotoRequests.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedPhotoChannel.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::ScriptedPhotoChannel;
using Answer = ScriptedPhotoChannel::Answer;

QJsonArray scanEntry(const QString& id)
{
    return QJsonArray{id, QJsonArray{QString(), 10, 10}, 1000, QStringLiteral("k") + id};
}

// A listing answer of the ids [from, to) and the next token.
QJsonArray scanPage(int from, int to, const QString& next = {})
{
    QJsonArray entries;
    // The range is half open, so scanPage(0, 1500) ends with id1499 and the next page can start at
    // 1500. An empty token marks the last page.
    for (int i = from; i < to; ++i)
        entries.append(scanEntry(QStringLiteral("id%1").arg(i)));
    return QJsonArray{entries, next};
}

// Details answer for the ids of a details request: size 100 each.
QJsonValue scanDetailsFor(const QJsonValue& request)
{
    QJsonArray records;
    // The ids are taken from the request, where they come wrapped in arrays of their own. The
    // answer thus covers exactly the chunk asked for, and a wrong split would show up as items
    // without a size.
    for (const QJsonValue& w : request[0][0][0].toArray()) {
        const QString id = w[0].toString();
        // The name sits at position 3 and the size at position 9. The 90 in the array behind them
        // differs from 100 on purpose visible to the checks: an item size of 90 would mean the
        // wrong field was read.
        records.append(QJsonArray{id, QJsonArray{0, 0, 0, id + QStringLiteral(".jpg"), 0, 0, 0, 0, 0, 100, QJsonArray{0, 90, 2}}});
    }
    return QJsonArray{QJsonArray{QJsonValue(), records}};
}

// A ready GooglePhotos on a scripted channel that records each text its state takes. A test can
// hang a callback on onLine and act at an exact moment of the scan, because it runs inside the
// change notification.
struct ScanModel {
    std::shared_ptr<ScriptedPhotoChannel> channel = std::make_shared<ScriptedPhotoChannel>();
    std::unique_ptr<GooglePhotos> photos;
    QStringList lines;
    std::function<void(const QString&)> onLine;
    ScanModel()
    {
        // The state lines contain grouped numbers such as 2,345, so the locale is pinned; under
        // another one the comparisons would fail on the separator.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        GooglePhotos::Services s;
        s.channel = channel;
        s.previewTimeoutMs = 200;
        photos = std::make_unique<GooglePhotos>(s);
        // Set before the connection below, so Ready leaves no entry in lines and the record begins
        // with the scan itself.
        photos->state.set(GooglePhotos::State::of(GooglePhotos::Phase::Ready));
        QObject::connect(photos.get(), &StateNotifier::changed, photos.get(), [this](const StateValueBase* which) {
            // The one signal reports changes of different state values, so those not about the
            // phase and its text are dropped here.
            if (which != &photos->state)
                return;
            lines << photos->state().text;
            if (onLine)
                onLine(photos->state().text);
        });
    }
    GooglePhotos::Phase phase() const { return photos->state().phase; }
    void waitEnd()
    {
        // A failed ASSERT leaves just this method. The test body goes on after it, and its own
        // phase check then reports the failure too.
        ASSERT_TRUE(test::spinUntil([this] { return phase() != GooglePhotos::Phase::Scanning; }));
    }
};

TEST(GooglePhotosScan, RepeatedIdsAreListedOnceAndDetailsComeInChunks)
{
    ScanModel m;
    m.channel->handler = [](const QString& id, const QJsonValue& request, int nth) {
        if (id == PhotoListing::kList) {
            // The first request carries no token, which shows as null at position 0. A later one
            // brings the token of the page before.
            if (request[0].isNull())
                return Answer::ok(scanPage(0, 1500, QStringLiteral("p2")));
            // The second page lists id0 again, then the rest.
            QJsonArray page = scanPage(1500, 2345);
            QJsonArray entries = page[0].toArray();
            // The second page now has 846 entries, 845 new ones and the repeat.
            entries.prepend(scanEntry(QStringLiteral("id0")));
            page[0] = entries;
            return Answer::ok(page);
        }
        if (id == PhotoRequests::kDetails)
            return Answer::ok(scanDetailsFor(request));
        return Answer::ok(QJsonValue());
    };
    // Stop before the look-over: the trash is still read and the scan is done.
    m.onLine = [&m](const QString& line) {
        if (line == QStringLiteral("Reading sizes… 2,345 of 2,345"))
            m.photos->stop();
    };
    m.photos->selected.set({QStringLiteral("old")});
    m.photos->scan();
    // Checked before any waiting: scan() drops the old selection at once, since its ids may not be
    // in the new listing.
    EXPECT_TRUE(m.photos->selected().isEmpty());
    m.waitEnd();

    EXPECT_EQ(m.phase(), GooglePhotos::Phase::Done);
    ASSERT_EQ(m.photos->items().size(), 2345);
    EXPECT_EQ(m.photos->items()[0].id, QStringLiteral("id0"));
    // Position 1500 still holds id1500, so the repeated id0 was skipped where it turned up and
    // shifted nothing behind it.
    EXPECT_EQ(m.photos->items()[1500].id, QStringLiteral("id1500"));
    QList<int> chunkSizes;
    for (const auto& c : m.channel->calls)
        if (c.id == PhotoRequests::kDetails)
            chunkSizes << int(c.request[0][0][0].toArray().size());
    // 2,345 ids are asked for in chunks of at most 2,000, which leaves 345 for the second call.
    EXPECT_EQ(chunkSizes, (QList<int>{2000, 345}));
    // The listing line counts entries as received, 1,500 plus 846, and so reads 2,346. The size
    // lines count distinct items and read 2,345. The empty text at the end belongs to the finished
    // state.
    const QStringList expected{QStringLiteral("Starting…"), QStringLiteral("Listing your library… 1,500 so far"),
                               QStringLiteral("Listing your library… 2,346 so far"),
                               QStringLiteral("Reading sizes… 2,000 of 2,345"),
                               QStringLiteral("Reading sizes… 2,345 of 2,345"), QString()};
    EXPECT_EQ(m.lines, expected);
    for (const GPhotoItem& item : m.photos->items())
        ASSERT_EQ(item.size, 100) << item.id.toStdString();
    EXPECT_EQ(m.photos->items()[7].fileName, QStringLiteral("id7.jpg"));
    EXPECT_EQ(m.photos->items()[7].isOriginalQuality, true);
    EXPECT_EQ(m.channel->count(PhotoRequests::kBinList), 1);
    // The order of the run's calls.
    QStringList order;
    // Neighbouring calls of one kind are folded into one, so the two list pages and two details
    // chunks don't hide the order of the steps.
    for (const auto& c : m.channel->calls)
        if (order.isEmpty() || order.last() != c.id)
            order << c.id;
    EXPECT_EQ(order, (QStringList{PhotoRequests::kQuota, PhotoRequests::kSaverRead, PhotoListing::kList,
                                  PhotoRequests::kDetails, PhotoRequests::kBinList}));
}

TEST(GooglePhotosScan, StopWhileListingEndsDoneWithTheTrashRead)
{
    ScanModel m;
    m.channel->handler = [&m](const QString& id, const QJsonValue& request, int nth) {
        if (id == PhotoListing::kList) {
            m.photos->stop();  // asked while the first page is on its way
            // The page always offers another token. A single list call at the end therefore proves
            // that the stop ended the listing, not a lack of pages.
            return Answer::ok(scanPage(nth * 10, nth * 10 + 10, QStringLiteral("more")));
        }
        if (id == PhotoRequests::kQuota)
            return Answer::ok(QJsonArray{0, 0, 0, 0, 0, 0, QJsonArray{5, 10, 0, 3}});
        return Answer::ok(QJsonValue());
    };
    m.photos->scan();
    m.waitEnd();
    EXPECT_EQ(m.phase(), GooglePhotos::Phase::Done);
    EXPECT_EQ(m.channel->count(PhotoListing::kList), 1);
    EXPECT_EQ(m.channel->count(PhotoRequests::kDetails), 0);
    EXPECT_EQ(m.channel->count(PhotoRequests::kBinList), 1);
    // The page that was on its way when the stop came is kept. Its items have no size because the
    // details step was skipped, and there is no report because no look-over ran.
    EXPECT_EQ(m.photos->items().size(), 10);
    EXPECT_FALSE(m.photos->items()[0].size.has_value());
    EXPECT_FALSE(m.photos->report().has_value());
    // The figures come from the array at position 6 of the answer, taking its positions 0, 1 and 3
    // and passing over position 2.
    EXPECT_EQ(m.photos->quota(), (GooglePhotos::Quota{5, 10, 3}));
}

TEST(GooglePhotosScan, FailuresEndFailedWithTheirSentence)
{
    struct Case {
        const char* failing;
        int listed;  // items stored when it fails
        int detailsDone;
    } cases[] = {
        {"EzwWhf", 0, 0},
        {"lcxiM", 0, 0},
        {"EWgK9e", 2345, 2000},  // the second chunk fails; the first stays merged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        ScanModel m;
        const QString failing = QString::fromLatin1(c.failing);
        m.channel->handler = [failing](const QString& id, const QJsonValue& request, int nth) {
            // Calls other than details fail at the first attempt. Details fail at the second one,
            // so that a merged first chunk exists when the scan breaks off.
            if (id == failing && (id != PhotoRequests::kDetails || nth == 2))
                return Answer::fail(QStringLiteral("Google Photos didn't answer: HTTP 500"));
            if (id == PhotoListing::kList)
                return Answer::ok(scanPage(0, 2345));
            if (id == PhotoRequests::kDetails)
                return Answer::ok(scanDetailsFor(request));
            return Answer::ok(QJsonValue());
        };
        m.photos->scan();
        m.waitEnd();
        EXPECT_EQ(m.photos->state(), GooglePhotos::State::failed(QStringLiteral("Google Photos didn't answer: HTTP 500")));
        // Unlike a stop, a failure ends the scan on the spot, without going on to read the trash.
        EXPECT_EQ(m.channel->count(PhotoRequests::kBinList), 0);
        EXPECT_EQ(m.photos->items().size(), c.listed);
        const auto withSize = std::count_if(m.photos->items().cbegin(), m.photos->items().cend(),
                                            [](const GPhotoItem& g) { return g.size.has_value(); });
        // In the last case 2,345 items are listed and 2,000 have sizes: what arrived before the
        // failure is kept and the rest stays without a size.
        EXPECT_EQ(withSize, c.detailsDone);
    }
}

TEST(GooglePhotosScan, SaverFailureGoesOnAndASecondScanWaits)
{
    ScanModel m;
    // Starts from a known value so that the empty one checked at the end must come from the failed
    // read. Keeping true would present an old answer as current.
    m.photos->storageSaver.set(true);
    m.channel->script[PhotoRequests::kSaverRead] = {Answer::fail(QStringLiteral("Google Photos didn't answer: x"))};
    // Holding the answers freezes the scan after its first calls, which gives the second scan() a
    // running one to meet.
    m.channel->hold = true;
    m.photos->scan();
    const auto callsBefore = m.channel->calls.size();
    m.photos->scan();  // while scanning: nothing
    EXPECT_EQ(m.channel->calls.size(), callsBefore);
    m.channel->release();
    m.channel->hold = false;
    ASSERT_TRUE(test::spinUntil([&] {
        m.channel->release();
        return m.phase() != GooglePhotos::Phase::Scanning;
    }));
    // An empty library: no details call, the look-over finds nothing, done.
    EXPECT_EQ(m.phase(), GooglePhotos::Phase::Done);
    EXPECT_EQ(m.photos->storageSaver(), std::nullopt);
    EXPECT_EQ(m.channel->count(PhotoRequests::kDetails), 0);
    EXPECT_TRUE(m.lines.contains(QStringLiteral("Listing your library… 0 so far")));
}

}  // namespace
}  // namespace korvane
