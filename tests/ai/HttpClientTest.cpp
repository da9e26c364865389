// The one HTTP exchange under every AI backend, against a local server that
// holds or drops requests.
#include "support/BrokenModules.h"
#include "support/LocalHttpServer.h"
#include "ai/HttpClient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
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

// Answers with the start of an answer and then bytes without end, from its
// own thread, so it keeps sending while the test's main thread reads
// nothing (after a same-origin redirect first, when asked). Counts what the
// client's side took off the connection, and stops once that passes
// `enough`, or once nothing was taken for a second (the client holding back).
class ReadAheadFloodServer {
public:
    ReadAheadFloodServer(qint64 enough, bool redirectFirst)
    {
        std::promise<quint16> port;
        m_port = port.get_future();
        m_thread = std::thread([this, enough, redirectFirst, port = std::move(port)]() mutable {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            port.set_value(server.serverPort());
            if (redirectFirst)
                redirect(nextRequest(server).get());
            if (auto socket = nextRequest(server))
                flood(socket.get(), enough);
        });
    }
    ~ReadAheadFloodServer() { takenWhenDone(); }
    QUrl url() { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/models").arg(m_port.get())); }
    bool answering() const { return m_answering; }
    qint64 takenWhenDone()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_taken;
    }

private:
    static std::unique_ptr<QTcpSocket> nextRequest(QTcpServer& server)
    {
        if (!server.waitForNewConnection(30000))
            return nullptr;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray head;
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
    void flood(QTcpSocket* socket, qint64 enough)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"data\":[");
        m_answering = true;
        const QByteArray chunk(256 * 1024, ' ');
        qint64 queued = 0;
        while (queued - socket->bytesToWrite() < enough) {
            if (socket->bytesToWrite() < chunk.size()) {
                socket->write(chunk);
                queued += chunk.size();
            }
            if (!socket->waitForBytesWritten(1000))
                break;
        }
        m_taken = queued - socket->bytesToWrite();
        socket->abort();
    }

    std::future<quint16> m_port;
    std::thread m_thread;
    std::atomic<bool> m_answering = false;
    std::atomic<qint64> m_taken = 0;
};
}  // namespace

// While this thread reads nothing of an answer, Qt's network thread takes
// only a bounded amount off the connection (the rest waits in the
// connection itself), for a request with a body, one without and one
// redirected: an answer that never ends can't pile up in memory ahead of the
// cap's check.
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
        {"without a body, redirected", "GET", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ReadAheadFloodServer server(48 * kMB, c.redirected);
        auto owner = std::make_unique<QObject>();
        HttpClient::send(HttpClient::Request(server.url()), c.verb, c.body, 600000, owner.get(),
                         [](const HttpClient::Response&) {});
        ASSERT_TRUE(spinUntil([&] { return server.answering(); }));
        // What the client took beyond its own read-ahead sits in the kernel's
        // socket buffers on both ends (a few MB on loopback).
        EXPECT_LT(server.takenWhenDone(), 24 * kMB);
        owner.reset();  // ends the exchange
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
