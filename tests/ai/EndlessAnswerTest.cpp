// A server whose answer never ends: every backend that asks over HTTP stops
// reading at the cap, hangs up, and says what happened in its own sentence
// (the AI was reached; its answer was too large).
#include "support/QtPrinters.h"
#include "AITestSupport.h"
#include "ai/AnthropicAPIBackend.h"
#include "ai/OpenAICompatibleBackend.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

const QJsonObject kEndlessSchema{{QStringLiteral("type"), QStringLiteral("object")}};

HttpReply endlessAnswer(const QByteArray& opening)
{
    HttpReply r = HttpReply::json(200, opening);
    r.declaredLength = -2;  // no length: the body runs until the connection closes
    r.after = HttpReply::After::Flood;
    return r;
}

TEST(EndlessAnswer, EndsAtTheCapWithWhatHappenedAndOneRequest)
{
    const struct {
        const char* label;
        QByteArray opening;
        std::function<Outcome(LocalHttpServer&)> ask;  // waits for the answer while the backend lives
    } cases[] = {
        {"OpenAI-compatible", "{\"choices\":[",
         [](LocalHttpServer& server) {
             OpenAICompatibleBackend backend(QStringLiteral("your local model"), server.url(QStringLiteral("/v1")),
                                             std::nullopt, QStringLiteral("llama"));
             return outcomeOf(
                 backend.complete(QStringLiteral("s"), QStringLiteral("p"), kEndlessSchema, QStringLiteral("low")));
         }},
        {"Anthropic API", "{\"content\":[",
         [](LocalHttpServer& server) {
             AnthropicAPIBackend backend(QStringLiteral("k"), QStringLiteral("claude-haiku-5-5"), server.url());
             return outcomeOf(
                 backend.complete(QStringLiteral("s"), QStringLiteral("p"), kEndlessSchema, QStringLiteral("low")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LocalHttpServer server;
        server.replyInOrder({endlessAnswer(c.opening)});
        const Outcome o = c.ask(server);
        ASSERT_FALSE(o.ok);
        EXPECT_EQ(o.error, QStringLiteral("The AI's answer was larger than 64 MB, so it was not read."));
        // The exchange ended (the answer above came), and nothing was asked again.
        EXPECT_EQ(server.requests().size(), 1);
    }
}

}  // namespace
