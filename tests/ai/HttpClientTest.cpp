// The one HTTP exchange under every AI backend, against a local server that
// holds or drops requests.
#include "support/BrokenModules.h"
#include "support/LocalHttpServer.h"
#include "ai/HttpClient.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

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
}  // namespace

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
