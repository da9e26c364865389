// The one HTTP exchange under every AI backend, against a local server that
// holds or drops requests.
#include "support/BrokenModules.h"
#include "support/LocalHttpServer.h"
#include "ai/HttpClient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

using namespace korvane;
using namespace korvane::test;

namespace {
std::optional<HttpClient::Response> exchange(LocalHttpServer& server, const QByteArray& verb, const QByteArray& body,
                                             int timeoutMs)
{
    QObject owner;
    auto got = std::make_shared<std::optional<HttpClient::Response>>();
    HttpClient::Request request(server.url(QStringLiteral("/v1/messages")));
    request.setRawHeader("content-type", "application/json");
    HttpClient::send(request, verb, body, timeoutMs, &owner, [got](const HttpClient::Response& r) { *got = r; });
    spinUntil([&] { return got->has_value(); });
    return *got;
}

// One deflate block (not the last) that unpacks to 2 MB of spaces from
// 13 KB: a space, then 8006 copies of 258 bytes from one back, in the fixed
// codes. That count makes the block a whole number of bytes, so blocks can
// follow one another without end.
QByteArray packedSpacesBlock()
{
    QByteArray out;
    int bits = 0;
    auto code = [&](unsigned value, int length) {  // Huffman codes go in from their top bit
        for (int i = length - 1; i >= 0; --i, ++bits) {
            if (bits % 8 == 0)
                out.append('\0');
            out[out.size() - 1] = char(out.back() | (((value >> i) & 1) << (bits % 8)));
        }
    };
    code(0b010, 3);    // not the last block; fixed codes (type 1, written low bit first)
    code(0x30 + ' ', 8);
    for (int i = 0; i < 8006; ++i) {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    code(0, 7);  // end of block
    return out;
}

// What the flood server does.
struct FloodPlan {
    qint64 enough = 0;           // stops once the client took this much
    int stallMs = 1000;          // or once it took nothing for this long
    bool redirectFirst = false;  // answers the first request with a same-origin redirect
    bool packWhenAsked = false;  // packs the bytes with gzip when the request accepts it
    int pauseMs = 0;             // waits this long between the request and the answer
    int holdMs = 0;              // once the client took `enough`, keeps the connection open this long
};

// Answers with bytes without end, from its own thread, so it keeps sending
// while the test's main thread reads nothing. Counts what the client's side
// took off the connection.
class ReadAheadFloodServer {
public:
    explicit ReadAheadFloodServer(FloodPlan plan)
    {
        std::promise<quint16> port;
        std::future<quint16> listening = port.get_future();
        m_thread = std::thread([this, plan, port = std::move(port)]() mutable {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            port.set_value(server.serverPort());
            QByteArray head;
            if (plan.redirectFirst)
                redirect(nextRequest(server, head).get());
            if (auto socket = nextRequest(server, head)) {
                m_asked = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(plan.pauseMs));
                flood(socket.get(), plan, plan.packWhenAsked && acceptsGzip(head));
            }
        });
        m_port = listening.get();
    }
    ~ReadAheadFloodServer() { takenWhenDone(); }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/models").arg(m_port)); }
    bool answering() const { return m_answering; }
    bool asked() const { return m_asked; }
    qint64 takenWhenDone()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_taken;
    }

private:
    static bool acceptsGzip(const QByteArray& head)
    {
        for (const QByteArray& line : head.toLower().split('\n')) {
            if (line.startsWith("accept-encoding:"))
                return line.contains("gzip");
        }
        return false;
    }
    static std::unique_ptr<QTcpSocket> nextRequest(QTcpServer& server, QByteArray& head)
    {
        if (!server.waitForNewConnection(30000))
            return nullptr;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        head.clear();
        while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(30000))
            head += socket->readAll();
        return socket;
    }
    static void redirect(QTcpSocket* socket)
    {
        if (!socket)
            return;
        socket->write("HTTP/1.1 302 Found\r\nLocation: /v1/models/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->waitForBytesWritten(30000);
        socket->disconnectFromHost();
    }
    void flood(QTcpSocket* socket, const FloodPlan& plan, bool packed)
    {
        static const char gzipHead[] = "\x1f\x8b\x08\0\0\0\0\0\0\x03";
        socket->write(packed ? "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n"
                                   + QByteArray(gzipHead, sizeof gzipHead - 1)
                             : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        m_answering = true;
        const QByteArray chunk = packed ? packedSpacesBlock().repeated(20) : QByteArray(256 * 1024, ' ');
        qint64 queued = 0;
        while (queued - socket->bytesToWrite() < plan.enough) {
            if (socket->bytesToWrite() < chunk.size()) {
                socket->write(chunk);
                queued += chunk.size();
            }
            if (!socket->waitForBytesWritten(plan.stallMs))
                break;
        }
        m_taken = queued - socket->bytesToWrite();
        if (m_taken >= plan.enough)
            std::this_thread::sleep_for(std::chrono::milliseconds(plan.holdMs));
        socket->abort();
    }

    std::thread m_thread;
    quint16 m_port = 0;
    std::atomic<bool> m_answering = false;
    std::atomic<bool> m_asked = false;  // the request to answer came (after any redirect)
    std::atomic<qint64> m_taken = 0;
};
}  // namespace

// While this thread reads nothing of an answer, Qt's network thread takes
// only a bounded amount off the connection (the rest waits in the
// connection itself), for a request with a body and one without, and one
// that a redirect sent again: an answer that never ends can't pile up in
// memory ahead of the cap's check.
TEST(HttpClient, TheNetworkThreadReadsOnlyALittleAhead)
{
    constexpr qint64 kMB = 1024 * 1024;
    const struct {
        const char* label;
        QByteArray verb;
        QByteArray body;
        bool redirected;
    } cases[] = {
        {"with a body", "POST", R"({"a":1})", false},
        {"without a body", "GET", {}, false},
        {"redirected", "GET", {}, true},
        {"redirected, with a body", "POST", R"({"a":1})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ReadAheadFloodServer server({.enough = 256 * kMB, .redirectFirst = c.redirected, .pauseMs = 300});
        auto owner = std::make_unique<QObject>();
        HttpClient::send(HttpClient::Request(server.url()), c.verb, c.body, 600000, owner.get(),
                         [](const HttpClient::Response&) {});
        // This thread stands still from the moment the request to answer has
        // come, before its answer's headers do.
        ASSERT_TRUE(spinUntil([&] { return server.asked(); }));
        // Beyond its own read-ahead the client holds at most one read of what
        // its kernel buffered, and the rest waits in the kernel's socket
        // buffers on both ends: a few MB as a rule, at most some tens (a
        // receive buffer grows up to tcp_rmem's maximum, 32 MB by default).
        // Without the limit, the network thread takes all it is sent.
        EXPECT_LT(server.takenWhenDone(), 128 * kMB);
        owner.reset();  // ends the exchange
    }
}

// Answers read at once share the cap, as the advisor and the overview ask
// side by side: two answers of 40 MB, each within the cap but held at the
// same time, pass it together, so the larger is let go (its sentence says
// so) as soon as they do, instead of the process holding both. Without the
// shared cap both come whole.
TEST(HttpClient, AnswersReadAtOnceShareTheCap)
{
    constexpr qint64 kMB = 1024 * 1024;
    // Each server sends 40 MB, then holds the connection a while: both
    // answers are then held at once, whatever the order they came in.
    const FloodPlan plan{.enough = 40 * kMB, .holdMs = 4000};
    ReadAheadFloodServer first(plan);
    ReadAheadFloodServer second(plan);
    auto owner = std::make_unique<QObject>();
    std::optional<HttpClient::Response> a;
    std::optional<HttpClient::Response> b;
    HttpClient::send(HttpClient::Request(first.url()), "GET", {}, 600000, owner.get(),
                     [&](const HttpClient::Response& r) { a = r; });
    HttpClient::send(HttpClient::Request(second.url()), "POST", R"({"a":1})", 600000, owner.get(),
                     [&](const HttpClient::Response& r) { b = r; });
    ASSERT_TRUE(spinUntil([&] { return a.has_value() && b.has_value(); }));
    const QString together =
        QStringLiteral("The AI's answers together were larger than 64 MB, so the largest was not read.");
    EXPECT_NE(a->tooLarge, b->tooLarge) << "only the larger is let go";
    for (const auto* r : {&*a, &*b}) {
        if (r->tooLarge) {
            EXPECT_EQ(r->errorText, together);
        }
    }
}

// Redirects within the service are followed, each as a request of its own:
// a 307 or 308 asks again the same way, body and all; a 301, 302 or 303 of a
// request with a body asks again without it; a redirect to another origin
// is not followed (keys travel in headers); and a loop ends with a sentence.
TEST(HttpClient, RedirectsAreFollowedWithinTheServiceOnly)
{
    auto movedTo = [](int status, const QByteArray& where) {
        HttpReply r{status, QByteArray(), "text/plain"};
        r.extraHeaders = "Location: " + where + "\r\n";
        return r;
    };
    const HttpReply answer = HttpReply::json(200, R"({"ok":true})");
    for (const int status : {307, 308}) {
        SCOPED_TRACE(status);
        LocalHttpServer server;
        server.replyInOrder({movedTo(status, "/v2/messages"), answer});
        const auto r = exchange(server, "POST", R"({"a":1})", 60000);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, QByteArray(R"({"ok":true})"));
        ASSERT_EQ(server.requests().size(), 2);
        EXPECT_EQ(server.requests()[1].method, QByteArray("POST"));
        EXPECT_EQ(server.requests()[1].path, QByteArray("/v2/messages"));
        EXPECT_EQ(server.requests()[1].body, QByteArray(R"({"a":1})"));
        EXPECT_EQ(server.requests()[1].headers.value("content-type"), QByteArray("application/json"));
    }
    for (const int status : {301, 302, 303}) {
        SCOPED_TRACE(status);
        LocalHttpServer server;
        server.replyInOrder({movedTo(status, server.url(QStringLiteral("/elsewhere")).toEncoded()), answer});
        const auto r = exchange(server, "POST", R"({"a":1})", 60000);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 200);
        ASSERT_EQ(server.requests().size(), 2);
        EXPECT_EQ(server.requests()[1].method, QByteArray("GET"));
        EXPECT_EQ(server.requests()[1].path, QByteArray("/elsewhere"));
        EXPECT_TRUE(server.requests()[1].body.isEmpty());
    }
    {
        LocalHttpServer elsewhere;
        elsewhere.answer(200, R"({"ok":true})");
        LocalHttpServer server;
        server.replyInOrder({movedTo(307, elsewhere.url(QStringLiteral("/v1/messages")).toEncoded())});
        const auto r = exchange(server, "POST", R"({"a":1})", 60000);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 307);
        EXPECT_TRUE(elsewhere.requests().isEmpty());
    }
    {
        LocalHttpServer server;
        server.replyInOrder({movedTo(302, "/v1/messages")});
        const auto r = exchange(server, "GET", {}, 60000);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 0);
        EXPECT_EQ(r->errorText, QStringLiteral("The AI service redirected the request too many times."));
        EXPECT_EQ(server.requests().size(), 11);
    }
}

// A time-out says so, instead of Qt's "Operation canceled".
TEST(HttpClient, TimeOutIsToldAsATimeOut)
{
    LocalHttpServer server;
    server.setHold(true);
    const auto r = exchange(server, "POST", R"({"a":1})", 200);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->errorText, QStringLiteral("The request timed out."));
}

// A connection dropped after the request went out is reported; the request
// is never sent a second time behind the caller's back.
TEST(HttpClient, DroppedConnectionSendsThePostOnce)
{
    LocalHttpServer server;
    server.setDrop(true);
    const auto r = exchange(server, "POST", R"({"prompt":"judge these"})", 60000);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->errorText, QStringLiteral("The network connection was lost."));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].body, QByteArray(R"({"prompt":"judge these"})"));

    // The body still arrives whole on an answered exchange.
    LocalHttpServer answering;
    answering.replyInOrder({HttpReply::json(200, R"({"ok":true})")});
    const auto ok = exchange(answering, "POST", R"({"prompt":"again"})", 60000);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, QByteArray(R"({"ok":true})"));
    ASSERT_EQ(answering.requests().size(), 1);
    EXPECT_EQ(answering.requests()[0].body, QByteArray(R"({"prompt":"again"})"));
}

// Answers that never end whole: each ends with a sentence that says what
// happened, never as an HTTP error with an empty message, and never later
// than the time-out however the server behaves.
TEST(HttpClient, AnAnswerThatDoesNotArriveWholeEndsWithTheReason)
{
    using After = HttpReply::After;
    const QString timedOut = QStringLiteral("The request timed out.");
    const QString cutOff = QStringLiteral("The answer was cut off before it was complete.");
    const QString tooLarge = QStringLiteral("The AI's answer was larger than 64 MB, so it was not read.");
    struct Case {
        const char* label;
        HttpReply reply;
        int timeoutMs;
        QString expected;
    };
    auto wire = [](QByteArray body, qint64 declared, After after, int trickleMs = 1000) {
        HttpReply r = HttpReply::json(200, std::move(body));
        r.declaredLength = declared;
        r.after = after;
        r.trickleMs = trickleMs;
        return r;
    };
    const Case cases[] = {
        {"closed after the headers", wire({}, 100, After::Close), 60000, cutOff},
        {"closed halfway through the body", wire(R"({"content":[)", 100, After::Close), 60000, cutOff},
        {"silent after the headers", wire({}, 100, After::Stall), 300, timedOut},
        {"silent halfway through the body", wire(R"({"content":[)", 100, After::Stall), 300, timedOut},
        // Each byte comes well within the time-out, so only the overall deadline ends it.
        {"one byte at a time without end", wire("{", -2, After::Trickle, 200), 1500, timedOut},
        {"more than 64 MB announced", wire({}, HttpClient::kMaxReplyBytes + 1, After::Stall), 60000, tooLarge},
        {"bytes without end", wire({}, -2, After::Flood), 600000, tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LocalHttpServer server;
        server.replyInOrder({c.reply});
        const auto r = exchange(server, "POST", R"({"a":1})", c.timeoutMs);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 0);
        EXPECT_EQ(r->errorText, c.expected);
        EXPECT_EQ(r->tooLarge, c.expected == tooLarge);
        EXPECT_TRUE(r->body.isEmpty());
    }

    // A large answer within the limit still arrives whole.
    LocalHttpServer server;
    const QByteArray big(8 * 1024 * 1024, 'x');
    server.replyInOrder({HttpReply::json(200, big)});
    const auto r = exchange(server, "POST", R"({"a":1})", 60000);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body.size(), big.size());
}

// Without the net part (a damaged install) the exchange fails the way a
// failed connection does, with the sentence that says why, after send()
// returned -- never a crash or an answer that never comes.
TEST(HttpClient, WithoutTheNetPartTheExchangeFailsWithASentence)
{
    expectWithBrokenModules({QStringLiteral("net")}, []() -> QString {
        LocalHttpServer server;
        server.replyInOrder({HttpReply::json(200, R"({"ok":true})")});
        const auto r = exchange(server, "POST", R"({"a":1})", 60000);
        if (!r)
            return QStringLiteral("no answer");
        if (r->status != 0 || !r->errorText.contains(QStringLiteral("could not be loaded")))
            return QStringLiteral("answer %1: %2").arg(r->status).arg(r->errorText);
        if (!server.requests().isEmpty())
            return QStringLiteral("a request was sent");
        return QString();
    });
}

// An endless answer ends at the cap however well it packs: the exchange asks
// for it unpacked, so what is counted is what is held. (Left to ask for gzip,
// Qt unpacked gigabytes of it without this side seeing a byte, until the
// time-out.)
TEST(HttpClient, AnEndlessAnswerThatPacksWellEndsAtTheCap)
{
    ReadAheadFloodServer server({.enough = qint64(1) << 40, .stallMs = 60000, .packWhenAsked = true});
    QObject owner;
    std::optional<HttpClient::Response> got;
    HttpClient::send(HttpClient::Request(server.url()), "POST", R"({"a":1})", 20000, &owner,
                     [&](const HttpClient::Response& r) { got = r; });
    ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->errorText, QStringLiteral("The AI's answer was larger than 64 MB, so it was not read."));
    EXPECT_TRUE(got->tooLarge);
}
