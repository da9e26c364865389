/*
 * Runs the chat completion client against a local HTTP server that gives canned replies, then
 * checks the answer or error sentence and the requests that reached the server. The helpers chat
 * and content build replies, ask makes one completion call and listFrom one model listing. In each
 * of these tests the server is told how to answer before the call starts. A call may send up to
 * three requests, each asking for JSON less strictly: by schema, as any JSON object, then by the
 * prompt alone. The number of requests therefore shows which failures are worth another attempt.
 */
#include "support/QtPrinters.h"
#include "AITestSupport.h"
#include "ai/OpenAICompatibleBackend.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const QJsonObject kOpenAISchema{{QStringLiteral("type"), QStringLiteral("object")},
                          {QStringLiteral("required"), QJsonArray{QStringLiteral("a")}},
                          {QStringLiteral("additionalProperties"), false}};
// Same schema as above in compact form. The keys are in alphabetical order because QJsonObject
// keeps them sorted, whatever order they were inserted in.
const QString kSchemaText = QStringLiteral(R"({"additionalProperties":false,"required":["a"],"type":"object"})");
const QString kSchemaSuffix =
    QStringLiteral("\n\nAnswer with one JSON object, and nothing else, that matches this JSON Schema:\n") + kSchemaText;

// Wraps one message in a completion with a single choice. Pass an undefined value as finish to
// leave finish_reason out of the reply altogether; a null value would still be written as null.
HttpReply chat(const QJsonObject& message, const QJsonValue& finish = QStringLiteral("stop"))
{
    QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
    if (!finish.isUndefined())
        choice.insert(QStringLiteral("finish_reason"), finish);
    return HttpReply::json(200, QJsonDocument(QJsonObject{{QStringLiteral("object"), QStringLiteral("chat.completion")},
                                                          {QStringLiteral("choices"), QJsonArray{choice}}})
                                    .toJson());
}

HttpReply content(const QString& text)
{
    return chat(QJsonObject{{"role", "assistant"}, {"content", text}});
}

const HttpReply kRejected =
    HttpReply::json(400, R"({"error":{"message":"response_format not supported","type":"invalid_request_error"}})");

// The backend lives only inside this function, so the outcome has to be taken before returning.
// Tests that check the key, model or prompt in the request rely on the fixed values here.
Outcome ask(LocalHttpServer& server, std::optional<QString> key = QStringLiteral("sk-o"))
{
    OpenAICompatibleBackend backend(QStringLiteral("OpenAI"), server.url(QStringLiteral("/v1")), key,
                                    QStringLiteral("gpt-x-mini"));
    return outcomeOf(backend.complete(QStringLiteral("Be kind."), QStringLiteral("Judge these."), kOpenAISchema,
                                      QStringLiteral("medium")));
}

TEST(OpenAICompatibleBackend, SchemaFormatFirstWithoutSchemaText)
{
    LocalHttpServer server;
    server.replyInOrder({content(QStringLiteral("{\"a\":1}"))});
    const Outcome o = ask(server);
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(o.bytes, "{\"a\":1}");
    // Stops the test here if the count is wrong, since the next line indexes the list.
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequestSeen& r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/chat/completions");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer sk-o");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    const QJsonObject body = r.json();
    EXPECT_EQ(body.value("model").toString(), "gpt-x-mini");
    // ask passes "medium" as the last argument, yet neither spelling of an effort setting may
    // appear in the body.
    EXPECT_FALSE(body.contains("effort"));
    EXPECT_FALSE(body.contains("reasoning_effort"));
    // The system message is exactly the caller's text: while the schema travels in
    // response_format, it must not be repeated in the prompt.
    EXPECT_EQ(body.value("messages").toArray(),
              (QJsonArray{QJsonObject{{"role", "system"}, {"content", "Be kind."}},
                          QJsonObject{{"role", "user"}, {"content", "Judge these."}}}));
    EXPECT_EQ(body.value("response_format").toObject(),
              (QJsonObject{{"type", "json_schema"},
                           {"json_schema", QJsonObject{{"name", "answer"}, {"schema", kOpenAISchema}, {"strict", false}}}}));
}

TEST(OpenAICompatibleBackend, ContinuationsRunOnTheMainThread)
{
    // How features use a backend: call on the main thread, continue there.
    LocalHttpServer server;
    // The rejection first makes the call take two requests, so the continuation is also checked to
    // wait for the final answer, not the first reply.
    server.replyInOrder({kRejected, content(QStringLiteral("{\"a\":1}"))});
    OpenAICompatibleBackend backend("OpenAI", server.url("/v1"), "k", "m");
    QObject context;
    // Stays null if the continuation never runs, which the thread comparison below would then
    // show.
    QThread* ranOn = nullptr;
    QByteArray got;
    // The context object belongs to the thread that created it, and Qt runs the continuation
    // there. The lambda writes to locals by reference, so the test must not go on before it has
    // finished.
    auto done = backend.complete("s", "p", kOpenAISchema, "low").then(&context, [&](const QByteArray& bytes) {
        ranOn = QThread::currentThread();
        got = bytes;
    });
    ASSERT_TRUE(waitFor(done));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(got, "{\"a\":1}");
}

TEST(OpenAICompatibleBackend, FallsBackThroughLooserFormats)
{
    LocalHttpServer server;
    // 400 and 422 both lead to the next format. The third reply has no format left after it, so
    // its failure ends the call.
    server.replyInOrder({kRejected, HttpReply::json(422, R"({"error":"no json mode"})"), kRejected});
    const Outcome o = ask(server);
    ASSERT_EQ(server.requests().size(), 3);
    // The first and third replies carry the same 400 text, so either would match; the 422 in
    // between is not what gets reported.
    EXPECT_EQ(o.error, "The AI service couldn't handle the request. (Error 400: response_format not supported)");

    // With json_object the service no longer receives the schema as a field, so it is appended to
    // the system message instead.
    const QJsonObject second = server.requests()[1].json();
    EXPECT_EQ(second.value("response_format").toObject(), (QJsonObject{{"type", "json_object"}}));
    EXPECT_EQ(second.value("messages").toArray()[0].toObject().value("content").toString(),
              QStringLiteral("Be kind.") + kSchemaSuffix);
    // The last attempt drops response_format completely and depends on the schema text in the
    // prompt, which must still be there.
    const QJsonObject third = server.requests()[2].json();
    EXPECT_FALSE(third.contains("response_format"));
    EXPECT_EQ(third.value("messages").toArray()[0].toObject().value("content").toString(),
              QStringLiteral("Be kind.") + kSchemaSuffix);
}

TEST(OpenAICompatibleBackend, WhichFailuresTryTheNextFormat)
{
    // HTTP 401, 429 and 418 and an explicit refusal end the call after one request. A 200 reply
    // without usable JSON moves on: "Sorry." fails the first attempt, then {"a":3} is accepted
    // from the second. A Markdown fence around the answer is removed, so the fenced reply yields
    // just {"a":2}.
    const struct {
        const char* name;
        // May be shorter than the number of requests: cases with one reply and three requests need
        // the server to keep answering the same way once the list is used up.
        QList<HttpReply> replies;
        int requests;
        const char* bytes;
        // When both bytes and error are null, the expected sentence is built from the reply body
        // in the loop below.
        const char* error;
    } cases[] = {
        {"401 ends at once", {HttpReply::json(401, R"({"error":{"message":"Incorrect API key"}})")}, 1, nullptr,
         "The AI service didn't accept the key: it may be mistyped, revoked or without access. (Error 401)"},
        {"429 ends at once", {HttpReply::json(429, R"([{"error":{"message":"Quota exceeded"}}])")}, 1, nullptr,
         "The AI service is getting too many requests, or the account's limit is reached. Try again in a little while. (Error 429)"},
        {"refusal ends at once", {chat(QJsonObject{{"role", "assistant"}, {"refusal", "No."}, {"content", QJsonValue()}})},
         1, nullptr, "The AI declined this request. No."},
        {"cut off, then an answer",
         {chat(QJsonObject{{"role", "assistant"}, {"content", ""}}, QStringLiteral("length")),
          content(QStringLiteral("```json\n{\"a\":2}\n```"))},
         2, "{\"a\":2}", nullptr},
        {"cut off in every format", {chat(QJsonObject{{"content", ""}}, QStringLiteral("length"))}, 3, nullptr,
         "Could not read the AI's answer: the answer was cut off"},
        {"other finish reason", {chat(QJsonObject{{"content", ""}}, QStringLiteral("content_filter"))}, 3, nullptr,
         "Could not read the AI's answer: content_filter"},
        {"no finish reason", {chat(QJsonObject{{"content", ""}}, QJsonValue(QJsonValue::Undefined))}, 3, nullptr,
         "Could not read the AI's answer: empty answer"},
        {"no choices", {HttpReply::json(200, R"({"choices":[]})")}, 3, nullptr,
         "Could not read the AI's answer: empty answer"},
        {"prose, then JSON in object mode", {content(QStringLiteral("Sorry.")), content(QStringLiteral("{\"a\":3}"))}, 2,
         "{\"a\":3}", nullptr},
        {"HTML error page", {{418, "<html><body>" + QByteArray(600, 'x') + "</body></html>", "text/html"}}, 1, nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so the request count starts from zero.
        LocalHttpServer server;
        server.replyInOrder(c.replies);
        const Outcome o = ask(server);
        EXPECT_EQ(server.requests().size(), c.requests);
        if (c.bytes) {
            ASSERT_TRUE(o.ok) << o.error.toStdString();
            EXPECT_EQ(o.bytes, QByteArray(c.bytes));
        } else if (c.error) {
            EXPECT_EQ(o.error, QString::fromUtf8(c.error));
        } else {
            // A body that isn't JSON is quoted as it came, up to 400 characters. This page has 12
            // + 600 + 14 = 626 bytes, so the sentence holds the opening tags and 388 x's, then the
            // closing bracket.
            const QByteArray page = c.replies[0].body;
            EXPECT_EQ(o.error, QStringLiteral("The AI service couldn't handle the request. (Error 418: ") + QString::fromUtf8(page.left(400)) + u')');
        }
    }
}

TEST(OpenAICompatibleBackend, NoKeyMeansNoAuthorizationHeader)
{
    // A missing key and a key holding a null string must act alike; testing only whether the
    // optional has a value would let the second through.
    for (const std::optional<QString>& key : {std::optional<QString>(), std::optional<QString>(QString())}) {
        LocalHttpServer server;
        server.replyInOrder({content(QStringLiteral("{\"a\":1}"))});
        ASSERT_TRUE(ask(server, key).ok);
        EXPECT_FALSE(server.requests()[0].headers.contains("authorization"));
    }
}

TEST(OpenAICompatibleBackend, UnreachableServiceIsStatusZero)
{
    quint16 port;
    {
        // Borrows a port that was just free to listen on. The server is destroyed at the end of
        // the block, so nothing answers there when the backend connects.
        LocalHttpServer gone;
        port = gone.url().port();
    }
    OpenAICompatibleBackend backend("your local model", QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(port)),
                                    std::nullopt, "llama");
    const Outcome o = outcomeOf(backend.complete("s", "p", kOpenAISchema, "low"));
    ASSERT_FALSE(o.ok);
    // Only the start is compared, because the rest describes the particular network error.
    EXPECT_TRUE(o.error.startsWith("Couldn't reach the AI: ")) << o.error.toStdString();
}

// A dropped connection is one request, told as such: not resent by the
// network layer, and not tried in the looser formats either.
TEST(OpenAICompatibleBackend, DroppedConnectionIsOneRequest)
{
    LocalHttpServer server;
    server.setDrop(true);
    const Outcome o = ask(server);
    ASSERT_FALSE(o.ok);
    EXPECT_EQ(o.error, QStringLiteral("Couldn't reach the AI: The network connection was lost."));
    EXPECT_EQ(server.requests().size(), 1);
}

// An answer that began but did not come whole: the service was reached, so
// the sentence says what happened to the answer, and it is asked once.
TEST(OpenAICompatibleBackend, AnAnswerCutOffIsNotAnUnreachableService)
{
    LocalHttpServer server;
    HttpReply cut = HttpReply::json(200, R"({"choices":[)");
    // The body sent is 12 bytes long while 1000 are announced, so the client can tell that 988 are
    // missing.
    cut.declaredLength = 1000;
    // Closing ends the transfer; on an open connection the client would go on waiting for the
    // rest.
    cut.after = HttpReply::After::Close;
    server.replyInOrder({cut});
    const Outcome o = ask(server);
    ASSERT_FALSE(o.ok);
    EXPECT_EQ(o.error, QStringLiteral("The answer was cut off before it was complete."));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(OpenAICompatibleBackend, Labels)
{
    // An empty model name gives the plain service name, without empty brackets.
    EXPECT_EQ(OpenAICompatibleBackend("Korvane AI", QUrl("http://x"), std::nullopt, "").label(), "Korvane AI");
    EXPECT_EQ(OpenAICompatibleBackend("Gemini", QUrl("http://x"), "k", "gemini-3-flash").label(),
              "Gemini (gemini-3-flash)");
    // The new segment goes after the whole base path. Resolving "models" as a relative link could
    // replace "openai" instead.
    EXPECT_EQ(OpenAICompatibleBackend::appending(OpenAICompatibleBackend::geminiURL(), "models").toString(),
              "https://generativelanguage.googleapis.com/v1beta/openai/models");
}

// Writes to error only when the call fails, so a caller's string keeps its earlier value after a
// success.
QStringList listFrom(const HttpReply& reply, std::optional<QString> key, LocalHttpServer& server, QString* error)
{
    server.replyInOrder({reply});
    auto future = OpenAICompatibleBackend::listModels(server.url("/v1beta/openai"), key);
    waitFor(future);
    // result() rethrows the exception stored in the future, and describeAIFailure needs it while
    // it is still being handled.
    try {
        return future.result();
    } catch (...) {
        *error = describeAIFailure(std::current_exception());
        return {};
    }
}

TEST(OpenAICompatibleBackend, ListModels)
{
    LocalHttpServer server;
    QString error;
    // Of these 19 entries three remain. The "models/" prefix is dropped, the entry without an id
    // is skipped, and "text-EMBEDDING-3" shows that unwanted kinds are matched regardless of case.
    // Alpha comes last here but first in the result, so the list is sorted.
    const QByteArray listing = R"({"object":"list","data":[
        {"id":"models/x-flash"},{"id":"gpt-5-mini"},{"id":"text-EMBEDDING-3"},{"id":"gpt-4o-mini-tts"},
        {"id":"whisper-1"},{"id":"dall-e-3"},{"id":"gpt-realtime"},{"id":"omni-moderation"},{"id":"gemini-search"},
        {"id":"imagen-4"},{"id":"veo-3"},{"id":"aqa"},{"id":"babbage-002"},{"id":"davinci-002"},{"id":"gpt-audio"},
        {"id":"gpt-image-1"},{"id":"gpt-4o-transcribe"},{"object":"model"},{"id":"Alpha"}]})";
    EXPECT_EQ(listFrom(HttpReply::json(200, listing), QStringLiteral("g-key"), server, &error),
              (QStringList{"Alpha", "gpt-5-mini", "x-flash"}));
    EXPECT_EQ(server.requests().last().method, "GET");
    EXPECT_EQ(server.requests().last().path, "/v1beta/openai/models");
    EXPECT_EQ(server.requests().last().headers.value("authorization"), "Bearer g-key");

    // A reply without "data", like the one below that isn't JSON, counts as an empty list and not
    // as a failure.
    EXPECT_TRUE(listFrom(HttpReply::json(200, R"({"object":"list"})"), std::nullopt, server, &error).isEmpty());
    EXPECT_FALSE(server.requests().last().headers.contains("authorization"));
    EXPECT_TRUE(listFrom({200, "not json", "text/plain"}, std::nullopt, server, &error).isEmpty());
    // Must stay before the 403 call, which fills the same string.
    EXPECT_TRUE(error.isEmpty());

    listFrom(HttpReply::json(403, R"({"error":{"message":"Permission denied"}})"), "k", server, &error);
    EXPECT_EQ(error, "The AI service didn't accept the key: it may be mistyped, revoked or without access. (Error 403)");
}

// Small, cheap kinds of model win: flash-lite goes before flash, and haiku before small. Names
// with "preview" lose to the others here, and between a-mini and z-mini the latter is taken. With
// no known kind the first entry is used, so b-large wins although a-huge sorts earlier; an empty
// list suggests nothing.
TEST(OpenAICompatibleBackend, SuggestedModel)
{
    const struct {
        QStringList models;
        std::optional<QString> expected;
    } cases[] = {
        {{"m-large", "a-mini", "z-mini"}, QStringLiteral("z-mini")},
        {{"m-flash", "m-flash-lite-preview", "k-flash-lite"}, QStringLiteral("k-flash-lite")},
        {{"b-large", "a-huge"}, QStringLiteral("b-large")},
        {{"x-mini-preview", "claude-haiku-5-5", "y-small"}, QStringLiteral("claude-haiku-5-5")},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenAICompatibleBackend::suggestedModel(c.models), c.expected) << c.models.join(",").toStdString();
}

}  // namespace
