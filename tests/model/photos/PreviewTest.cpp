// Previews: the cache's file names and atomic writes, downloads against a
// local server standing in for the image host (through the proxy, as the
// web engine reaches its fake hosts), the in-page fallback, the cookie
// mirror, and the look-over run's download thresholds.
#include "model/photos/web/CookieMirror.h"
#include "model/photos/GooglePhotos.h"
#include "model/photos/PreviewCache.h"
#include "model/photos/PreviewSession.h"
#include "PhotoTestSource.h"
#include "support/LocalHttpServer.h"
#include "support/PhotoScenes.h"
#include "support/ScriptedPhotoChannel.h"

#include <QBuffer>
#include <QNetworkProxy>
#include <QPromise>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane {
namespace {

using test::HttpReply;
using test::HttpRequestSeen;
using test::LocalHttpServer;

QByteArray sceneJpeg(quint32 seed, qint64 padTo = 0)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    test::photoScene(seed, 96, 72).save(&buf, "JPEG", 85);
    if (padTo > bytes.size())
        bytes.append(QByteArray(padTo - bytes.size(), '\x5a'));
    return bytes;
}

TEST(PreviewCache, FileNamesStayInsideTheFolder)
{
    struct Case {
        QString id;
        bool plain;
    };
    const std::vector<Case> cases = {
        {"AF1QipN-abc_123", true},
        {QString(128, 'a'), true},
        {QString(129, 'a'), false},
        {"", false},
        {"../../etc/passwd", false},
        {"a/b", false},
        {"caf\u00e9", false},
        {"a.b", false},
    };
    for (const Case& c : cases) {
        const QString name = PreviewCache::fileName(c.id);
        if (c.plain) {
            EXPECT_EQ(name, c.id + ".jpg");
        } else {
            EXPECT_EQ(name.size(), 64 + 4) << c.id.toStdString();
            EXPECT_TRUE(name.endsWith(".jpg"));
            EXPECT_FALSE(name.contains('/'));
        }
    }
    EXPECT_NE(PreviewCache::fileName("a/b"), PreviewCache::fileName("a/c"));
    EXPECT_TRUE(PreviewCache::path("x").endsWith("/Korvane/GooglePhotos/x.jpg"));
}

TEST(PreviewCache, OnlyPicturesAreStoredAndACrashMidWriteLeavesNothing)
{
    EXPECT_FALSE(PreviewCache::store("html", "<html><body>Sign in</body></html>"));
    EXPECT_FALSE(PreviewCache::has("html"));
    const QByteArray jpeg = sceneJpeg(1);
    EXPECT_FALSE(PreviewCache::store("cut", jpeg.left(20)));  // cut off inside its header
    EXPECT_FALSE(PreviewCache::has("cut"));
    ASSERT_TRUE(PreviewCache::store("ok", jpeg));
    EXPECT_EQ(PreviewCache::read("ok"), jpeg);
    const QImage thumb = GooglePreviews().thumbnail("ok", 64);
    EXPECT_EQ(thumb.size(), QSize(64, 48));

    // A process killed between writing and putting the file in place.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreviewCache::setBeforeCommitHook([] { ::raise(SIGKILL); });
        PreviewCache::store("killed", sceneJpeg(2));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(PreviewCache::has("killed"));
}

// The in-page fetch the web session would make: records the addresses, answers from a table.
class FakePageFetch : public PagePreviewFetch {
public:
    QList<QUrl> asked;
    QByteArray answer;
    QFuture<QByteArray> fetchInPage(const QUrl& url) override
    {
        asked << url;
        QPromise<QByteArray> p;
        p.start();
        p.addResult(answer);
        p.finish();
        return p.future();
    }
};

struct ImageHost {
    LocalHttpServer server;
    ImageHost()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server.port()));
    }
    ~ImageHost() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    static GPhotoItem item(const QString& id)
    {
        GPhotoItem g;
        g.id = id;
        g.thumb = QStringLiteral("http://lh3.fake.test/p/") + id;
        g.width = 96;
        g.height = 72;
        return g;
    }
};

QByteArray fetchNow(PreviewSession& session, const GPhotoItem& item)
{
    QFuture<QByteArray> f = session.fetch(item, 512);
    EXPECT_TRUE(test::waitFor(f));
    return f.isValid() && f.resultCount() ? f.result() : QByteArray("<none>");
}

TEST(PreviewSession, AnswersFallbackAndCookies)
{
    ImageHost host;
    const QByteArray exact = sceneJpeg(3, 32768), longer = sceneJpeg(3, 32769);
    host.server.setHostHandler("lh3.fake.test", [&](const HttpRequestSeen& r) -> HttpReply {
        if (r.path.startsWith("/p/image"))
            return {200, exact, "image/jpeg"};
        if (r.path.startsWith("/p/longer"))
            return {200, longer, "image/jpeg"};
        if (r.path.startsWith("/p/html"))
            return {200, "<html>Sign in</html>", "text/html; charset=utf-8"};
        if (r.path.startsWith("/p/guarded"))
            return r.headers.value("cookie").contains("SID=secret") ? HttpReply{200, exact, "image/png"}
                                                                    : HttpReply{403, "no", "text/plain"};
        return {304, {}, "image/jpeg"};
    });
    FakePageFetch page;
    page.answer = "from the page";
    const auto sessionPtr = PreviewSession::withCookiesOf(nullptr, &page);
    PreviewSession& session = *sessionPtr;
    EXPECT_TRUE(session.cookieDomains().isEmpty());

    EXPECT_EQ(fetchNow(session, ImageHost::item("image")), exact);
    EXPECT_EQ(fetchNow(session, ImageHost::item("longer")), longer);
    EXPECT_EQ(host.server.requests().first().path, "/p/image=w512-h512-k-no");
    EXPECT_TRUE(page.asked.isEmpty());

    for (const char* refused : {"html", "guarded", "notmodified"}) {
        page.asked.clear();
        EXPECT_EQ(fetchNow(session, ImageHost::item(refused)), "from the page") << refused;
        ASSERT_EQ(page.asked.size(), 1) << refused;
        EXPECT_EQ(page.asked[0], PreviewSession::previewUrl(ImageHost::item(refused), 512));
    }

    // The session's jar holds the profile's cookies as the mirror had them.
    CookieMirror mirror;
    QNetworkCookie sid("SID", "secret");
    sid.setDomain(".fake.test");
    sid.setPath("/");
    mirror.add(sid);
    QNetworkCookie other("SID", "old");
    other.setDomain(".elsewhere.test");
    mirror.add(other);
    QNetworkCookie replaced("SID", "secret");  // same name, domain and path: replaces
    replaced.setDomain(".fake.test");
    replaced.setPath("/");
    mirror.add(replaced);
    EXPECT_EQ(mirror.all().size(), 2);
    const PreviewSession::Cookies fromMirror = [&] { return mirror.all(); };
    const auto signedIn = PreviewSession::withCookiesOf(&fromMirror, nullptr);
    EXPECT_EQ(fetchNow(*signedIn, ImageHost::item("guarded")), exact);
    mirror.remove(replaced);
    // A session keeps the cookies it was made with; a new one reads them again.
    EXPECT_EQ(signedIn->cookieDomains().size(), 2);
    const auto signedOutPtr = PreviewSession::withCookiesOf(&fromMirror, nullptr);
    PreviewSession& signedOut = *signedOutPtr;
    EXPECT_EQ(signedOut.cookieDomains(), QStringList{QStringLiteral(".elsewhere.test")});
    EXPECT_EQ(fetchNow(signedOut, ImageHost::item("guarded")), QByteArray());

    // No valid address: no request at all.
    const qsizetype before = host.server.requests().size();
    GPhotoItem broken = ImageHost::item("x");
    broken.thumb = "not a url";
    EXPECT_EQ(fetchNow(signedOut, broken), QByteArray());
    GPhotoItem plainHttp = ImageHost::item("x");
    plainHttp.thumb = "http://lh3.example.com/p/x";  // plain http outside the test hosts
    EXPECT_EQ(fetchNow(signedOut, plainHttp), QByteArray());
    EXPECT_EQ(host.server.requests().size(), before);
}

struct LookModel {
    std::shared_ptr<test::ScriptedPhotoChannel> channel = std::make_shared<test::ScriptedPhotoChannel>();
    std::unique_ptr<GooglePhotos> photos;
    explicit LookModel(PagePreviewFetch* page = nullptr, const std::function<void(GooglePhotos::Services&)>& more = {})
    {
        GooglePhotos::Services s;
        s.channel = channel;
        s.pageFetch = page;
        s.cookies = [] { return QList<QNetworkCookie>(); };
        s.progressIntervalMs = 10;
        if (more)
            more(s);
        photos = std::make_unique<GooglePhotos>(s);
    }
    // Runs the look-over to its end; the failure sentence, or empty.
    QString look()
    {
        QFuture<void> f = photos->lookAtPhotos();
        EXPECT_TRUE(test::waitFor(f));
        try {
            f.waitForFinished();
        } catch (...) {
            return describePhotoFailure(std::current_exception());
        }
        return {};
    }
};

TEST(GooglePhotosLookOver, DownloadThresholds)
{
    ImageHost host;
    host.server.setHostHandler("lh3.fake.test", [](const HttpRequestSeen& r) -> HttpReply {
        if (r.path.startsWith("/p/bad"))
            return {403, "denied", "text/plain"};
        if (r.path.startsWith("/p/html"))
            return {200, "<html></html>", "text/html"};
        return {200, sceneJpeg(quint32(100 + qHash(r.path) % 1000)), "image/jpeg"};
    });
    struct Case {
        int items, failures;
        bool throws;
    };
    int round = 0;
    for (const Case& c : std::vector<Case>{{10, 6, true}, {11, 6, true}, {12, 6, false}, {13, 6, false}, {4, 4, false}}) {
        ++round;
        LookModel m;
        QList<GPhotoItem> items;
        for (int i = 0; i < c.items; ++i)
            items << ImageHost::item(QStringLiteral("%1-r%2-%3")
                                         .arg(i < c.failures ? "bad" : "good")
                                         .arg(round)
                                         .arg(i, 3, 10, QLatin1Char('0')));
        m.photos->items.set(items);
        const QString failure = m.look();
        if (c.throws) {
            EXPECT_EQ(failure, QStringLiteral("Google Photos didn't send the previews (%1 of %2 failed). Try Scan Again.")
                                   .arg(c.failures)
                                   .arg(c.items));
            EXPECT_FALSE(m.photos->report().has_value());
        } else {
            EXPECT_EQ(failure, QString()) << c.items;
            ASSERT_TRUE(m.photos->report().has_value());
            EXPECT_EQ(m.photos->report()->count, c.items);
        }
        for (const GPhotoItem& g : items)
            EXPECT_EQ(PreviewCache::has(g.id), g.id.startsWith("good")) << g.id.toStdString();
    }
    // An HTML answer is never cached, also when the page fallback hands back the same page.
    FakePageFetch page;
    page.answer = "<html>still the sign-in page</html>";
    LookModel m(&page);
    m.photos->items.set({ImageHost::item("html-1")});
    EXPECT_EQ(m.look(), QString());
    EXPECT_EQ(page.asked.size(), 1);
    EXPECT_FALSE(PreviewCache::has("html-1"));
}

TEST(GooglePhotosLookOver, EmptyLibraryAndCachedCopies)
{
    LookModel empty;
    QList<GooglePhotos::State> states;
    QObject::connect(empty.photos.get(), &StateNotifier::changed, [&](const StateValueBase* which) {
        if (which == &empty.photos->state)
            states << empty.photos->state();
    });
    EXPECT_EQ(empty.look(), QString());
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first(), GooglePhotos::State::scanning("Downloading small previews… 0 of 0"));
    EXPECT_EQ(empty.photos->report(), std::optional<PhotoReport>(PhotoReport{}));
    EXPECT_TRUE(empty.photos->duplicates().isEmpty());
    EXPECT_TRUE(empty.photos->selected().isEmpty());

    // Already cached: no download. The same picture uploaded twice a day apart is a
    // copy; the larger one stays, the other is proposed; a favourite never is.
    const QByteArray same = sceneJpeg(7);
    for (const char* id : {"c1", "c2", "f1", "f2"})
        ASSERT_TRUE(PreviewCache::store(id, id[0] == 'c' ? same : sceneJpeg(8)));
    auto item = [](const char* id, double taken, int64_t size, bool fav = false) {
        GPhotoItem g = ImageHost::item(id);
        g.taken = taken;
        g.spaceTaken = size;
        g.isFavorite = fav;
        return g;
    };
    LookModel m;
    m.photos->items.set({item("c1", 0, 100), item("c2", 86400, 900), item("f1", 1000, 10, true),
                         item("f2", 90000, 900)});
    EXPECT_EQ(m.look(), QString());
    ASSERT_EQ(m.photos->duplicates().size(), 2);
    // f1 is a favourite: kept though smaller, so its twin f2 is proposed.
    EXPECT_EQ(m.photos->selected(), (QSet<QString>{"c1", "f2"}));
    EXPECT_EQ(m.photos->report()->count, 4);
    EXPECT_FALSE(m.photos->run);
}

// The look-alike steps after the analysis: members of copy groups leave the
// look-alike groups (a group left with one item, or none, goes), each
// remaining group keeps its smallest item by library size (the stored
// file's size, else the space taken; then the earliest), and every other
// item not a favourite is proposed, with the copies' extras.
TEST(GooglePhotosLookOver, LookAlikesLoseCopiesKeepTheSmallestAndProposeTheRest)
{
    constexpr int64_t kMB = 1'000'000;
    struct Shot {
        const char* id;  // "la-<group letter><n>"
        quint32 scene;   // equal scenes are exact copies
        double taken;
        std::optional<int64_t> size, spaceTaken;
        bool favourite = false;
    };
    const Shot shots[] = {
        {"la-a1", 1, 0, {}, 100},          {"la-a2", 1, 0.1, {}, 900},  // copies, also look-alikes of b
        {"la-b1", 2, 10, {}, 3 * kMB},     {"la-b2", 3, 20, {}, 2 * kMB},
        {"la-c1", 4, 5000, {}, 100},       {"la-c2", 4, 5000.2, {}, 900},  // look-alikes that are all copies
        {"la-d1", 5, 10000, {}, 4 * kMB},  {"la-d2", 6, 10010, {}, 1 * kMB},
        {"la-d3", 7, 10020, {}, 6 * kMB, true},
        {"la-e1", 8, 20000, 1 * kMB, 9 * kMB}, {"la-e2", 9, 20010, 2 * kMB, 1 * kMB},  // the file's size first
        {"la-f1", 10, 30010, {}, 5 * kMB}, {"la-f2", 11, 30000, {}, 5 * kMB},  // equal: the earliest stays
    };
    auto previews = std::make_shared<test::MapPhotoSource>();
    QList<GPhotoItem> items;
    for (const Shot& shot : shots) {
        ASSERT_TRUE(PreviewCache::store(shot.id, sceneJpeg(shot.scene)));  // nothing to download
        previews->images.insert(shot.id, test::photoScene(shot.scene, 120, 90));
        GPhotoItem g = ImageHost::item(shot.id);
        g.taken = shot.taken;
        g.size = shot.size;
        g.spaceTaken = shot.spaceTaken;
        g.isFavorite = shot.favourite;
        items << g;
    }
    LookModel m(nullptr, [&](GooglePhotos::Services& s) {
        s.previews = previews;
        // Look-alikes: the shots of one group letter.
        s.analyzer.distance = [](const PhotoItem& a, const PhotoPrint&, const PhotoItem& b, const PhotoPrint&) {
            return std::optional<double>(a.id.at(3) == b.id.at(3) ? 0.1 : 1.0);
        };
    });
    m.photos->items.set(items);
    EXPECT_EQ(m.look(), QString());

    const auto ids = [](const PhotoGroup& g) {
        QStringList out;
        for (const PhotoItem& p : g.items)
            out << p.id;
        out.sort();
        return out;
    };
    QMap<QString, QString> copies;  // group → keeper
    for (const PhotoGroup& g : m.photos->duplicates())
        copies.insert(ids(g).join(','), g.items[g.keeper].id);
    EXPECT_EQ(copies, (QMap<QString, QString>{{"la-a1,la-a2", "la-a2"}, {"la-c1,la-c2", "la-c2"}}));
    ASSERT_TRUE(m.photos->report());
    QMap<QString, QString> lookAlikes;
    for (const PhotoGroup& g : m.photos->report()->similar)
        lookAlikes.insert(ids(g).join(','), g.items[g.keeper].id);
    EXPECT_EQ(lookAlikes, (QMap<QString, QString>{{"la-b1,la-b2", "la-b2"},
                                                  {"la-d1,la-d2,la-d3", "la-d2"},
                                                  {"la-e1,la-e2", "la-e1"},
                                                  {"la-f1,la-f2", "la-f2"}}));
    EXPECT_EQ(m.photos->selected(), (QSet<QString>{"la-a1", "la-c1", "la-b1", "la-d1", "la-e2", "la-f1"}));
}

TEST(GooglePhotosLookOver, AStopDuringTheDownloadsStoresNothing)
{
    ImageHost host;
    host.server.setHostHandler("lh3.fake.test",
                               [](const HttpRequestSeen&) -> HttpReply { return {200, sceneJpeg(5), "image/jpeg"}; });
    LookModel m;
    QList<GPhotoItem> items;
    for (int i = 0; i < 20; ++i)
        items << ImageHost::item(QStringLiteral("stop-%1").arg(i));
    m.photos->items.set(items);
    QFuture<void> f = m.photos->lookAtPhotos();
    m.photos->stop();  // the first batch is on its way; no further batch starts
    ASSERT_TRUE(test::waitFor(f));
    EXPECT_FALSE(m.photos->report().has_value());
    EXPECT_TRUE(m.photos->selected().isEmpty());
    EXPECT_EQ(host.server.requests().size(), GooglePhotos::kPreviewBatch);
}

}  // namespace
}  // namespace korvane
