// The one HTTP exchange under every AI backend, against a local server that
// holds or drops requests.
#include "support/LocalHttpServer.h"
#include "ai/HttpClient.h"

#include <QNetworkRequest>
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
    QNetworkRequest request(server.url(QStringLiteral("/v1/messages")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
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
