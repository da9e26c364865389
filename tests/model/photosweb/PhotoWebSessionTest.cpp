// The web session and its page call channel against a local fake of the
// photo service: the engine reaches the made-up hosts through the
// application proxy (the local server), so nothing leaves the machine.
#include "model/photos/web/CookieMirror.h"
#include "model/photos/GooglePhotos.h"
#include "model/photos/web/PhotoWebSession.h"
#include "model/state/StateSettings.h"
#include "support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QSettings>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane {
namespace {

using test::HttpReply;
using test::HttpRequestSeen;
using test::LocalHttpServer;

// n bytes of every value, so a wrong slice or a lost high byte shows.
QByteArray previewBytes(int n)
{
    // The bytes may start uninitialised because the loop writes each of them. The i / 256 term
    // shifts the pattern from block to block: byte 0 is 0, but byte 256 is (1792 + 1) & 0xff = 1,
    // so blocks put together in the wrong order don't compare equal.
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 256) & 0xff);
    return b;
}

// The fake service: a signed-in photos page (or one without the token), the
// sign-in page, the maker's main host and the batch endpoint, whose answers
// a test scripts per call.
struct FakePhotoService {
    LocalHttpServer server;
    // When false, the photos page still loads with status 200, but its globals lack the token, the
    // account and the two values a call puts into its address.
    bool signedIn = true;
    QByteArray cookie;  // a Set-Cookie line for the photos page, when set
    // Status of each batch answer in order (the last repeats), and the payload line.
    QList<int> statuses{200};
    // Gets the request it answers, so a test can reply according to the call. Left unset, the
    // payload line is empty.
    std::function<QByteArray(const HttpRequestSeen&)> batchLine;
    // Filled together with batchTimes, one entry per request and before the status is picked, so
    // failed tries are recorded too and equal indexes belong together.
    QList<HttpRequestSeen> batches;
    QList<qint64> batchTimes;
    // Started once for the whole process and not reset between tests, so only the difference of
    // two batchTimes means anything.
    QElapsedTimer clock;

    // The handlers keep a pointer to this object and read its fields on each request. That lets a
    // test change the answers while the server runs, and it means the object must not move or die
    // before the server.
    FakePhotoService()
    {
        // The engine refuses to start its sandbox as root (the test machines
        // run as root); set before the first profile starts the engine.
        if (::geteuid() == 0 && !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --no-sandbox");
        clock.start();
        // The handlers capture this helper by value, because they are called long after the
        // constructor's locals are gone.
        auto html = [](const QByteArray& head, const QByteArray& body) {
            return HttpReply{200, "<html><head>" + head + "</head><body>" + body + "</body></html>",
                             "text/html; charset=utf-8"};
        };
        // The order matters: batch calls, images and the icon are picked out first, and whatever
        // remains gets the photos page, whatever its path.
        server.setHostHandler("photos.fake.test", [this, html](const HttpRequestSeen& r) {
            if (r.method == "POST" && r.path.startsWith("/_/PhotosUi/data/batchexecute?")) {
                batches << r;
                batchTimes << clock.elapsed();
                // With {500, 500, 200} the first two requests take a 500 off the list and the
                // third, like those after it, finds 200 as the last entry, which stays. The list
                // must therefore never be empty.
                const int status = statuses.size() > 1 ? statuses.takeFirst() : statuses.first();
                if (status != 200)
                    return HttpReply{status, "oops", "text/plain"};
                const QByteArray line = batchLine ? batchLine(r) : QByteArray();
                // The payload sits among a prefix, number lines and a closing "e" entry. The 123
                // stays the same whatever the length of the line, so the reader can't rely on it
                // as a byte count.
                return HttpReply{200, ")]}'\n\n123\n" + line + "\n25\n[[\"e\",4,null,null,99]]\n",
                                 "application/json; charset=utf-8"};
            }
            if (r.path.startsWith("/img/")) {
                // The path names the size: /img/32768 answers with 32768 bytes. The number 403 is
                // taken for the refusal, so no picture of that size can be asked for.
                const int n = r.path.mid(5).toInt();
                if (n == 403)
                    return HttpReply{403, "no", "text/plain"};
                return HttpReply{200, previewBytes(n), "image/jpeg"};
            }
            if (r.path.startsWith("/favicon"))
                return HttpReply{404, "", "text/plain"};
            // The token holds a slash and a plus sign on purpose of the call tests: it has to
            // arrive as tok%2Fen%2B1, which would differ if it were sent without encoding.
            const QByteArray globals = signedIn
                ? R"({"SNlM0e":"tok/en+1","oPEP7c":"pat@fake.test","eptZe":"/_/PhotosUi/","FdrFJe":"-42","cfb2h":"boq_1"})"
                : R"({"eptZe":"/_/PhotosUi/"})";
            HttpReply page = html("<script>window.WIZ_global_data = " + globals + ";</script>", "photos");
            if (!cookie.isEmpty())
                page.extraHeaders = "Set-Cookie: " + cookie + "\r\n";
            return page;
        });
        server.setHostHandler("accounts.fake.test", [html](const HttpRequestSeen&) { return html("", "sign in"); });
        server.setHostHandler("www.fake.test", [html](const HttpRequestSeen&) { return html("", "main"); });
        server.setHostHandler("other.fake.test", [html](const HttpRequestSeen&) { return html("", "other"); });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
    }
};

// One service for the process: the engine keeps the proxy it first saw.
FakePhotoService& fakeService()
{
    // Created at the first call and never deleted, so the server and its handlers outlast each
    // test's session.
    static FakePhotoService* service = new FakePhotoService;
    return *service;
}

// A wrb.fr line with this payload text (or null) and element 5.
QByteArray wrbLine(const QJsonValue& payload, const QJsonValue& five = QJsonValue())
{
    // The payload is JSON carried as text inside JSON: the text "7" at element 2 is parsed once
    // more and becomes the number 7. Element 1 is always "x", whatever was called, so the reader
    // must not depend on it.
    const QJsonArray envelope{QStringLiteral("wrb.fr"), QStringLiteral("x"), payload, QJsonValue(), QJsonValue(), five,
                              QStringLiteral("generic")};
    return QJsonDocument(QJsonArray{envelope}).toJson(QJsonDocument::Compact);
}

// The model's channel is a bare pointer to the session, so the model has to be destroyed first.
// SetUp() and TearDown() build and clear both around each test, while the fake service is shared
// by all of them.
struct WebFixture : ::testing::Test {
    FakePhotoService& fake = fakeService();
    std::unique_ptr<PhotoWebSession> session;
    std::unique_ptr<GooglePhotos> photos;

    void SetUp() override
    {
        // The service outlives the test, so scripted answers and recorded batches from the test
        // before have to be cleared here, or counts such as batches.size() would be wrong.
        fake.signedIn = true;
        fake.cookie.clear();
        fake.statuses = {200};
        fake.batchLine = nullptr;
        fake.batches.clear();
        fake.batchTimes.clear();
        // The addresses are stored before makeSession(), so the new session finds the fake hosts
        // whenever it reads them.
        StateSettings::setValue(QStringLiteral("googlePhotos/photos"), QStringLiteral("http://photos.fake.test"));
        StateSettings::setValue(QStringLiteral("googlePhotos/signIn"), QStringLiteral("http://accounts.fake.test"));
        StateSettings::setValue(QStringLiteral("googlePhotos/main"), QStringLiteral("http://www.fake.test"));
        StateSettings::setValue(QStringLiteral("googlePhotos/domainSuffix"), QStringLiteral(".fake.test"));
        // The short times keep the failing tests quick, and have to be set before makeSession()
        // hands them to the session. RetriesAndRefusals measures its gaps against the 150 ms
        // back-off.
        timings.tryTimeoutMs = 5000;
        timings.backoffMs = 150;
        timings.loadTimeoutMs = 20000;
        timings.ensureWaitMs = 20;
        timings.ensureWaits = 10;
        makeSession();
    }
    // A new session (with the automation mode's call log when given) and a model on it.
    void makeSession(PhotoWebSession::CallLog callLog = {})
    {
        // The old model goes before the old session it points to. The new pair is then built the
        // other way round, session first.
        photos.reset();
        session.reset();
        session = std::make_unique<PhotoWebSession>(timings, std::move(callLog));
        GooglePhotos::Services s;
        // The empty deleter leaves ownership with the session member; an ordinary shared_ptr would
        // delete the session a second time.
        s.channel = std::shared_ptr<PhotoChannel>(session.get(), [](PhotoChannel*) {});
        photos = std::make_unique<GooglePhotos>(s);
    }
    PhotoWebSession::Timings timings;
    void TearDown() override
    {
        photos.reset();
        session.reset();
    }
    GooglePhotos::Phase phase() const { return photos->state().phase; }
    // An ASSERT in a helper leaves only the helper, so after a failure here the calling test still
    // runs on. Its later checks then fail as a consequence, and the first message is the one to
    // read.
    void startReady()
    {
        session->start(photos.get());
        ASSERT_TRUE(test::spinUntil([this] { return phase() == GooglePhotos::Phase::Ready; }))
            << photos->state().text.toStdString();
    }
    // The call's payload, or its failure sentence prefixed "!".
    QString outcome(QFuture<QJsonValue> f)
    {
        // result() blocks until the future has a value, so the waiting is done first. If the call
        // failed, result() throws the stored exception again, and the catch turns it into the
        // sentence a user would see.
        EXPECT_TRUE(test::waitFor(f));
        try {
            // A JSON document can't hold a bare value, so the payload is wrapped in a list: the
            // number 7 reads "[7]" and an empty list reads "[[]]".
            const QJsonValue v = f.result();
            return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
        } catch (...) {
            return QStringLiteral("!") + describePhotoFailure(std::current_exception());
        }
    }
};

TEST_F(WebFixture, ProfileFolderIsPrivate)
{
    // The folder already exists at this point because SetUp() has made a session.
    const QFileInfo dir(PhotoWebSession::profileDir());
    EXPECT_TRUE(dir.isDir());
    EXPECT_TRUE(dir.absoluteFilePath().endsWith(QLatin1String("/Korvane/WebProfile/GooglePhotos")));
    // In Qt's permission flags the last two hex digits are group and others. The mask 0x0077 picks
    // read, write and execute for both: 0x7700 passes, while 0x7744 would leave 0x44 and fail.
    EXPECT_EQ(int(dir.permissions() & 0x0077), 0) << std::oct << int(dir.permissions());
}

TEST_F(WebFixture, StatesFollowThePage)
{
    EXPECT_EQ(phase(), GooglePhotos::Phase::Loading);
    startReady();
    EXPECT_EQ(photos->account(), QStringLiteral("pat@fake.test"));
    EXPECT_EQ(photos->pageHost(), QStringLiteral("photos.fake.test"));

    // The main host's photos path leads on to the sign-in page.
    session->show(QUrl(QStringLiteral("http://www.fake.test/photos/about")));
    // Only show() raises this number; the load made by start() doesn't. The four show() calls in
    // this test account for the 4 checked at its end.
    EXPECT_EQ(photos->pageRequest(), 1);
    ASSERT_TRUE(test::spinUntil([this] { return photos->pageHost() == QStringLiteral("accounts.fake.test"); }));
    EXPECT_EQ(phase(), GooglePhotos::Phase::SignIn);
    EXPECT_EQ(photos->account(), std::nullopt);
    EXPECT_TRUE(session->page()->url().toString().startsWith(QLatin1String("http://accounts.fake.test/ServiceLogin?continue=")));

    // Another page of the maker's changes nothing.
    session->show(QUrl(QStringLiteral("http://other.fake.test/")));
    ASSERT_TRUE(test::spinUntil([this] { return photos->pageHost() == QStringLiteral("other.fake.test"); }));
    EXPECT_EQ(phase(), GooglePhotos::Phase::SignIn);

    // After a finished scan the photos page keeps `done`.
    photos->state.set(GooglePhotos::State::of(GooglePhotos::Phase::Done));
    session->show(QUrl(QStringLiteral("http://photos.fake.test/")));
    ASSERT_TRUE(test::spinUntil([this] { return photos->pageHost() == QStringLiteral("photos.fake.test"); }));
    // The account is read out of the loaded page and can come later than the host. Waiting for it
    // makes the next check meaningful, since by then the session has looked at the page and could
    // have replaced Done with Ready.
    ASSERT_TRUE(test::spinUntil([this] { return photos->account().has_value(); }));
    EXPECT_EQ(phase(), GooglePhotos::Phase::Done);

    // While scanning, pages change nothing but the host.
    photos->state.set(GooglePhotos::State::scanning(QStringLiteral("Listing")));
    session->show(QUrl(QStringLiteral("http://accounts.fake.test/ServiceLogin")));
    ASSERT_TRUE(test::spinUntil([this] { return photos->pageHost() == QStringLiteral("accounts.fake.test"); }));
    test::spinUntil([] { return true; });
    EXPECT_EQ(photos->state(), GooglePhotos::State::scanning(QStringLiteral("Listing")));
    // The same sign-in host cleared the account earlier in this test; during a scan it has to
    // stay.
    EXPECT_EQ(photos->account(), QStringLiteral("pat@fake.test"));
    EXPECT_EQ(photos->pageRequest(), 4);
}

TEST_F(WebFixture, CallSendsThePagesRequestAndReadsThePayload)
{
    startReady();
    fake.batchLine = [](const HttpRequestSeen&) { return wrbLine(QStringLiteral("7")); };
    // U+2028 ended a line inside older JavaScript strings, and "</script>" ends an inline script.
    // Both must pass through the page's script without changing the request.
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray{QJsonValue(), QStringLiteral("a\u2028b</script>")})),
              QStringLiteral("[7]"));
    ASSERT_EQ(fake.batches.size(), 1);
    const HttpRequestSeen& r = fake.batches[0];
    // The values -42 and boq_1 are those of FdrFJe and cfb2h in the fake page's globals, so this
    // shows that the address is built from the loaded page.
    EXPECT_EQ(r.path, QByteArray("/_/PhotosUi/data/batchexecute?rpcids=lcxiM&source-path=%2F&f.sid=-42&bl=boq_1"
                                 "&pageId=none&rt=c"));
    EXPECT_EQ(r.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded;charset=UTF-8"));
    EXPECT_TRUE(r.body.endsWith("&at=tok%2Fen%2B1&")) << r.body.toStdString();
    ASSERT_TRUE(r.body.startsWith("f.req="));
    // mid(6) skips "f.req=", and the length runs up to "&at=". An ampersand inside the request
    // would be encoded as %26, so the first "&at=" is the real field border.
    const QByteArray freq = QByteArray::fromPercentEncoding(r.body.mid(6, r.body.indexOf("&at=") - 6));
    const QJsonArray envelope = QJsonDocument::fromJson(freq).array()[0][0].toArray();
    ASSERT_EQ(envelope.size(), 4);
    EXPECT_EQ(envelope[0].toString(), QStringLiteral("lcxiM"));
    // The request travels as JSON text, encoded twice, unchanged.
    EXPECT_EQ(QJsonDocument::fromJson(envelope[1].toString().toUtf8()).array()[1].toString(),
              QStringLiteral("a\u2028b</script>"));
    EXPECT_TRUE(envelope[2].isNull());
    EXPECT_EQ(envelope[3].toString(), QStringLiteral("generic"));

    // A null inside the payload is ordinary data and must be kept, unlike a payload that is itself
    // null, which counts as a refusal.
    fake.batchLine = [](const HttpRequestSeen&) { return wrbLine(QStringLiteral("[[\"x\",1],{\"k\":null}]")); };
    EXPECT_EQ(outcome(session->call(QStringLiteral("EzwWhf"), QJsonArray())), QStringLiteral("[[[\"x\",1],{\"k\":null}]]"));
}

TEST_F(WebFixture, TheAutomationCallLogSeesEachBatchCallButNotTheToken)
{
    // A normal session leaves the page's own fetch alone.
    startReady();
    QVariant wrapped;
    // The script's result arrives later through a callback that writes to these locals by
    // reference, so the test has to wait for it before going on. MainWorld is needed because page
    // variables can't be seen from the other script worlds.
    bool answered = false;
    session->page()->runJavaScript(QStringLiteral("typeof window.__korvaneLogWrapped"), QWebEngineScript::MainWorld,
                                   [&](const QVariant& v) {
                                       wrapped = v;
                                       answered = true;
                                   });
    ASSERT_TRUE(test::spinUntil([&] { return answered; }));
    EXPECT_EQ(wrapped.toString(), QStringLiteral("undefined"));

    QStringList lines;
    // This replaces the session and model used so far, and the new session has no page yet, so
    // startReady() has to run again.
    makeSession([&lines](const QString& line) { lines << line; });
    startReady();
    fake.batchLine = [](const HttpRequestSeen&) { return wrbLine(QStringLiteral("7")); };
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray{1, QStringLiteral("a b")})),
              QStringLiteral("[7]"));
    // The log line travels separately from the call's answer and may come after it.
    ASSERT_TRUE(test::spinUntil([&] { return !lines.isEmpty(); }));
    EXPECT_EQ(lines, QStringList{QStringLiteral(R"(lcxiM f.req=[[["lcxiM","[1,\"a b\"]",null,"generic"]]])")});
    // Searching for the first letters catches the token both as tok/en+1 and in its encoded form
    // tok%2Fen%2B1.
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("tok"))) << line.toStdString();
    ASSERT_EQ(fake.batches.size(), 1);
    EXPECT_TRUE(fake.batches[0].body.contains("&at=tok%2Fen%2B1&"));  // the call itself went out whole
}

TEST_F(WebFixture, RetriesAndRefusals)
{
    startReady();
    fake.batchLine = [](const HttpRequestSeen&) { return wrbLine(QStringLiteral("[]")); };
    fake.statuses = {500, 500, 200};
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray())), QStringLiteral("[[]]"));
    // The times are taken when a request arrives, so each gap holds the back-off plus the travel
    // time. Only lower limits can be checked; a slow machine may stretch the gaps.
    ASSERT_EQ(fake.batchTimes.size(), 3);
    EXPECT_GE(fake.batchTimes[1] - fake.batchTimes[0], 150);  // one back-off base
    EXPECT_GE(fake.batchTimes[2] - fake.batchTimes[1], 300);  // then two

    fake.statuses = {500};
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray())),
              QStringLiteral("!Google Photos didn't answer: HTTP 500"));
    // Three requests from the call before and three from this one: a call gives up after its third
    // failed try and reports the last status.
    EXPECT_EQ(fake.batches.size(), 6);

    fake.statuses = {200};
    fake.batchLine = [](const HttpRequestSeen&) { return wrbLine(QJsonValue()); };
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray())),
              QStringLiteral("!Google Photos didn't answer: Google refused the request (null)"));
    // What stands at element 5 is written into the sentence as JSON. In the case above it was
    // null, hence "(null)"; here it is the list [3,"no"].
    fake.batchLine = [](const HttpRequestSeen&) { return wrbLine(QString(), QJsonArray{3, QStringLiteral("no")}); };
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray())),
              QStringLiteral("!Google Photos didn't answer: Google refused the request ([3,\"no\"])"));
    // The status is 200 but there is no wrb.fr entry at all, which is told apart from a refusal.
    fake.batchLine = [](const HttpRequestSeen&) { return QByteArray("[\"nothing here\"]"); };
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray())),
              QStringLiteral("!Google Photos didn't answer: Google sent no answer"));
    // The envelope is well formed and only the text inside it isn't JSON, so the failure is about
    // reading the answer, not about getting one.
    fake.batchLine = [](const HttpRequestSeen&) { return wrbLine(QStringLiteral("{oops")); };
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray())),
              QStringLiteral("!Google Photos sent something Korvane can't read."));
}

TEST_F(WebFixture, TwoCallsAtOnceEachGetTheirOwnAnswer)
{
    startReady();
    // The answer repeats the call's name from the address, quoted so that the payload is valid
    // JSON text. That ties each answer to the request it belongs to.
    fake.batchLine = [](const HttpRequestSeen& r) {
        const QByteArray id = QUrlQuery(QString::fromLatin1(r.path.mid(r.path.indexOf('?') + 1)))
                                  .queryItemValue(QStringLiteral("rpcids")).toLatin1();
        return wrbLine(QString::fromLatin1("\"" + id + "\""));
    };
    // Both calls are started before either is waited for, and the second is read first, so answers
    // handed out by order of arrival or to the wrong call would show.
    QFuture<QJsonValue> a = session->call(QStringLiteral("aaa"), QJsonArray());
    QFuture<QJsonValue> b = session->call(QStringLiteral("bbb"), QJsonArray());
    EXPECT_EQ(outcome(b), QStringLiteral("[\"bbb\"]"));
    EXPECT_EQ(outcome(a), QStringLiteral("[\"aaa\"]"));
}

TEST_F(WebFixture, NoTokenAsksForSignIn)
{
    fake.signedIn = false;
    session->start(photos.get());
    // The page comes from the photos host with status 200; only the missing token leads to the
    // sign-in phase.
    ASSERT_TRUE(test::spinUntil([this] { return phase() == GooglePhotos::Phase::SignIn; }));
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray())),
              QStringLiteral("!Sign in to Google Photos first."));
    // The call has to fail before anything is sent, not because the service turned it down.
    EXPECT_TRUE(fake.batches.isEmpty());
}

TEST_F(WebFixture, NavigationFailsThePendingCall)
{
    startReady();
    // Holding the answers back keeps the call pending for as long as the test needs.
    fake.server.setHold(true);
    QFuture<QJsonValue> f = session->call(QStringLiteral("lcxiM"), QJsonArray());
    ASSERT_TRUE(test::spinUntil([this] { return !fake.batches.isEmpty() || !fake.server.requests().isEmpty(); }));
    ASSERT_TRUE(test::spinUntil([this] {
        for (const HttpRequestSeen& r : fake.server.requests())
            if (r.method == "POST")
                return true;
        return false;
    }));
    // Holding ends before show(), so that the other page can load. The batch answer is let go only
    // after the outcome is read; released earlier, it could complete the call before the
    // navigation fails it.
    fake.server.setHold(false);
    session->show(QUrl(QStringLiteral("http://other.fake.test/")));
    EXPECT_EQ(outcome(f), QStringLiteral("!Google Photos didn't answer: the page changed before it answered."));
    fake.server.answerHeld();
}

TEST_F(WebFixture, OuterLimitFailsACallThePageNeverAnswers)
{
    // The override sets the overall limit to 300 ms, so the call ends from the session's side
    // while the page is still waiting for the held answer.
    PhotoWebSession::Timings t;
    t.outerLimitOverrideMs = 300;
    t.ensureWaitMs = 20;
    t.ensureWaits = 1;
    session = std::make_unique<PhotoWebSession>(t);
    // This model has no channel of its own. It only receives the states from start(), and the call
    // goes to the session directly.
    photos = std::make_unique<GooglePhotos>(GooglePhotos::Services{});
    startReady();
    fake.server.setHold(true);
    EXPECT_EQ(outcome(session->call(QStringLiteral("lcxiM"), QJsonArray())),
              QStringLiteral("!Google Photos didn't answer: no answer in time."));
    fake.server.answerHeld();
}

TEST_F(WebFixture, FirstLoadFailureAndCookies)
{
    // The profile's cookies reach the mirror the preview downloads use.
    CookieMirror::shared().clear();
    // The fake page sends its cookie only while this is set, so it has to be in place before the
    // page loads. The mirror is shared by the process and is emptied first, or a cookie from
    // earlier could satisfy the wait below.
    fake.cookie = "SID=abc123; Path=/";
    startReady();
    ASSERT_TRUE(test::spinUntil([] {
        for (const QNetworkCookie& c : CookieMirror::shared().all())
            if (c.name() == "SID" && c.value() == "abc123")
                return true;
        return false;
    }));
    fake.cookie.clear();

    // A first load that fails shows the engine's sentence.
    auto failing = std::make_unique<PhotoWebSession>();
    GooglePhotos other(GooglePhotos::Services{});
    fake.server.setDrop(true);
    failing->start(&other);
    // The result is stored and dropping is switched off before the ASSERT. A failed ASSERT leaves
    // the test at once, and the shared server would go on dropping connections in the tests after
    // it.
    const bool failed = test::spinUntil([&] { return other.state().phase == GooglePhotos::Phase::Failed; });
    fake.server.setDrop(false);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(other.state().text.isEmpty());
    // Retry loads again.
    failing->retry();
    // Checked without running the event loop in between, so retry() has to set Loading before it
    // returns.
    EXPECT_EQ(other.state().phase, GooglePhotos::Phase::Loading);
    ASSERT_TRUE(test::spinUntil([&] { return other.state().phase == GooglePhotos::Phase::Ready; }));
}

TEST_F(WebFixture, PhotosPageCheckGivesUpWithoutAnError)
{
    startReady();
    // The page is sent elsewhere; the check loads the photos page and waits for it.
    session->show(QUrl(QStringLiteral("http://other.fake.test/")));
    ASSERT_TRUE(test::spinUntil([this] { return photos->pageHost() == QStringLiteral("other.fake.test"); }));
    QFuture<void> back = session->ensurePhotosPage();
    ASSERT_TRUE(test::waitFor(back));
    // The check promises to finish, not that the photos page is there: it reports neither success
    // nor failure, so a caller can't read the outcome from the future.
    EXPECT_FALSE(back.isCanceled());
    // A photos host that never answers: the check still returns after its waits.
    fake.server.setHold(true);
    session->show(QUrl(QStringLiteral("http://other.fake.test/x")));
    QFuture<void> stuck = session->ensurePhotosPage();
    ASSERT_TRUE(test::waitFor(stuck));
    EXPECT_FALSE(stuck.isCanceled());
    fake.server.answerHeld();
}

TEST_F(WebFixture, PreviewFromInsideThePageIsByteExact)
{
    startReady();
    // The sizes lie at 32768 bytes, one byte beyond, and at a single byte, where splitting the
    // data into blocks would most easily lose or repeat the last one.
    for (int n : {32768, 32769, 1}) {
        SCOPED_TRACE(n);
        QFuture<QByteArray> f = session->fetchInPage(QUrl(QStringLiteral("http://photos.fake.test/img/%1").arg(n)));
        ASSERT_TRUE(test::waitFor(f));
        EXPECT_EQ(f.result(), previewBytes(n));
    }
    QFuture<QByteArray> refused = session->fetchInPage(QUrl(QStringLiteral("http://photos.fake.test/img/403")));
    ASSERT_TRUE(test::waitFor(refused));
    // A refused picture ends as empty bytes, not as an exception, so whoever asks has to check for
    // emptiness.
    EXPECT_TRUE(refused.result().isEmpty());
    // Plain http only to test hosts and loopback.
    QFuture<QByteArray> plain = session->fetchInPage(QUrl(QStringLiteral("http://example.com/img/5")));
    ASSERT_TRUE(test::waitFor(plain));
    EXPECT_TRUE(plain.result().isEmpty());
}

TEST(PhotoWebSessionScript, ArgumentsAreOneJsonLiteral)
{
    // Left unchanged, so the last three checks below pin the default timings that reach the
    // script: 3, 60000 and 2000.
    PhotoWebSession::Timings t;
    // Pasted into the script as it is, this id would close the string and the call and start a new
    // statement. It has to come back as plain text instead.
    const QString script = PhotoWebSession::callScript(QStringLiteral("n"), QStringLiteral("id\");alert(1);//"),
                                                       QStringLiteral("[\"\u2028\u2029\"]"),
                                                       QStringLiteral("https://photos.example"), t);
    EXPECT_FALSE(script.contains(QChar(0x2028)));
    EXPECT_FALSE(script.contains(QChar(0x2029)));
    const qsizetype at = script.lastIndexOf(QLatin1String(".apply(null, "));
    ASSERT_GT(at, 0);
    // The 13 is the length of ".apply(null, ". The end is searched from the back because the id
    // itself contains ");", and a search from the front would cut the list short.
    const QString literal = script.mid(at + 13, script.lastIndexOf(QLatin1String(");")) - at - 13);
    const QJsonArray args = QJsonDocument::fromJson(literal.toUtf8()).array();
    ASSERT_EQ(args.size(), 7) << literal.toStdString();
    EXPECT_EQ(args[1].toString(), QStringLiteral("id\");alert(1);//"));
    // Together with the two checks on the script text this shows that the line separators were
    // escaped, not removed: they are absent from the script but back after parsing.
    EXPECT_EQ(args[2].toString(), QStringLiteral("[\"\u2028\u2029\"]"));
    EXPECT_EQ(args[4].toInt(), 3);
    EXPECT_EQ(args[5].toInt(), 60000);
    EXPECT_EQ(args[6].toInt(), 2000);
}

}  // namespace
}  // namespace korvane
