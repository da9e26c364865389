/*
 * Sends a system text and a prompt as a chat-completions POST and settles an AnswerPromise with
 * the JSON found in the reply. complete() packs the call into a shared Attempt and starts send(),
 * whose callback delivers the bytes from readChoice(), fails the promise, or calls send() again
 * with the next Mode. The callback holds the Attempt, which keeps it alive between requests.
 * listModels() uses the same kind of promise for a GET and filters the names afterwards;
 * suggestedModel() picks from such a list without any network.
 */
#include "ai/OpenAICompatibleBackend.h"

#include "ai/AIError.h"
#include "ai/AnswerPromise.h"
#include "ai/HttpClient.h"
#include "ai/JSONExtract.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QStringDecoder>
#include <algorithm>
#include <memory>

namespace korvane {

namespace {
constexpr int kOpenAITimeoutMs = 600 * 1000;
constexpr int kListTimeoutMs = 20 * 1000;

// The values follow the order of the attempts: send() moves on by adding one, and PromptOnly must
// stay last because it ends the chain.
enum class Mode { SchemaFormat, ObjectFormat, PromptOnly };

// Invalid sequences become replacement characters instead of an error, so a damaged body still
// yields text to show.
QString lossyUtf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

// No HTTP answer to read: the connection failed, or an answer began that
// was too large, cut off or too slow, which its own sentence says as it is
// (the service was reached).
void failWithoutOpenAIAnswer(AnswerPromise* answer, const HttpClient::Response& r)
{
    if (r.tooLarge || r.answerBegan)
        answer->fail(AIPlatformError(r.errorText));
    else
        answer->fail(AIError::http(0, r.errorText));
}

// An absent or empty key sends no header at all, rather than a bearer token with nothing in it.
void authorize(HttpClient::Request& request, const std::optional<QString>& key)
{
    if (key && !key->isEmpty())
        request.setRawHeader("authorization", "Bearer " + key->toUtf8());
}

// Everything one complete() call needs, shared by its (sequential) attempts.
struct Attempt {
    HttpClient::Request request;
    QString model;
    QString system;
    QString prompt;
    QJsonObject schema;
    QString schemaText;
    // Also the owner handed to HttpClient::send, so destroying it aborts the request and the
    // callback is not run.
    AnswerPromise* answer = nullptr;
};

// Throws for every failure, so send() can hold the error and weigh another format. The order
// counts: the HTTP status first, then a refusal, then the content, and only then the reason why
// there is none.
QByteArray readChoice(const HttpClient::Response& r)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    // A 200 whose body is not a JSON object is raised as an HTTP error too, with whatever
    // errorMessage() finds in it.
    if (r.status != 200 || err.error != QJsonParseError::NoError || !doc.isObject())
        throw AIError::http(r.status, OpenAICompatibleBackend::errorMessage(r.body));
    // Missing or mistyped fields turn into empty values in these conversions, so a malformed reply
    // reaches the checks below instead of stopping here.
    const QJsonArray choices = doc.object().value(QLatin1String("choices")).toArray();
    const QJsonObject choice = choices.isEmpty() ? QJsonObject() : choices.first().toObject();
    const QJsonObject message = choice.value(QLatin1String("message")).toObject();
    const QString refusal = message.value(QLatin1String("refusal")).toString();
    if (!refusal.isEmpty())
        throw AIError::refusal(refusal);
    const QString content = message.value(QLatin1String("content")).toString();
    if (!content.isEmpty())
        return JSONExtract::object(content);
    // The content is empty from here on, and the finish reason only selects the error: "length"
    // gets its own sentence, another word such as "content_filter" is passed on as it came.
    const QJsonValue finish = choice.value(QLatin1String("finish_reason"));
    if (choices.isEmpty() || !finish.isString())
        throw AIError::badOutput(QStringLiteral("empty answer"));
    if (finish.toString() == QLatin1String("length"))
        throw AIError::badOutput(QStringLiteral("the answer was cut off"));
    throw AIError::badOutput(finish.toString());
}

// An exception_ptr can be examined only by rethrowing it. HTTP 401 or 429 gives false, so a wrong
// key or a rate limit is not repeated in the other formats; so does anything that is not an
// AIError.
bool worthAnotherFormat(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AIError& e) {
        if (e.kind() == AIError::Kind::BadOutput)
            return true;
        return e.kind() == AIError::Kind::Http && (e.status() == 400 || e.status() == 422);
    } catch (...) {
    }
    return false;
}

void send(std::shared_ptr<Attempt> a, Mode mode)
{
    QString system = a->system;
    // These two modes don't carry the schema in response_format, so the model learns it from the
    // system text. The addition goes to a local copy, as a later attempt starts from a->system
    // again.
    if (mode != Mode::SchemaFormat) {
        system += QStringLiteral("\n\nAnswer with one JSON object, and nothing else, that matches this JSON Schema:\n") +
                  a->schemaText;
    }
    QJsonObject body{
        {QStringLiteral("model"), a->model},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), a->prompt}}}},
    };
    // With strict off, the schema need not meet the extra demands of OpenAI's strict mode, such as
    // listing every property as required. PromptOnly matches neither branch and sends no
    // response_format.
    if (mode == Mode::SchemaFormat) {
        body.insert(QStringLiteral("response_format"),
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("json_schema")},
                                {QStringLiteral("json_schema"), QJsonObject{{QStringLiteral("name"), QStringLiteral("answer")},
                                                                            {QStringLiteral("schema"), a->schema},
                                                                            {QStringLiteral("strict"), false}}}});
    } else if (mode == Mode::ObjectFormat) {
        body.insert(QStringLiteral("response_format"), QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}});
    }
    HttpClient::send(a->request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), kOpenAITimeoutMs, a->answer,
                     [a, mode](const HttpClient::Response& r) {
                         // Without an HTTP answer there is nothing to show that the format was at
                         // fault, so no other one is tried.
                         if (r.status == 0) {
                             failWithoutOpenAIAnswer(a->answer, r);
                             return;
                         }
                         std::exception_ptr error;
                         try {
                             a->answer->succeed(readChoice(r));
                             return;
                         } catch (...) {
                             error = std::current_exception();
                         }
                         // Formats are tried one after the other, never in parallel.
                         if (mode != Mode::PromptOnly && worthAnotherFormat(error)) {
                             // SchemaFormat (0) leads to ObjectFormat (1) and that to PromptOnly
                             // (2), where the check above stops the chain.
                             send(a, Mode(int(mode) + 1));
                             return;
                         }
                         // Only the last attempt's error gets out: a 400 in the first format
                         // followed by unreadable output in the last is reported as bad output.
                         a->answer->fail(error);
                     });
}
}  // namespace

QUrl OpenAICompatibleBackend::openAIURL()
{
    static const QUrl url(QStringLiteral("https://api.openai.com/v1"));
    return url;
}

QUrl OpenAICompatibleBackend::geminiURL()
{
    static const QUrl url(QStringLiteral("https://generativelanguage.googleapis.com/v1beta/openai"));
    return url;
}

OpenAICompatibleBackend::OpenAICompatibleBackend(QString provider, QUrl baseURL, std::optional<QString> apiKey,
                                                 QString model)
    : m_provider(std::move(provider)), m_baseURL(std::move(baseURL)), m_apiKey(std::move(apiKey)),
      m_model(std::move(model))
{
}

QString OpenAICompatibleBackend::label() const
{
    if (m_model.isEmpty())
        return m_provider;
    return m_provider + QStringLiteral(" (") + m_model + QLatin1Char(')');
}

// The paths /v1 and /v1/ both become /v1/models. Resolving a relative URL instead would replace
// the v1 of the first one.
QUrl OpenAICompatibleBackend::appending(const QUrl& baseURL, const QString& component)
{
    QUrl url = baseURL;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + component);
    return url;
}

// Understands {"error":{"message":"m"}}, the same object as the first element of an array, and
// {"error":"m"}. Otherwise the first 400 bytes are shown; that cut may split a character, which
// the lossy decoding tolerates.
QString OpenAICompatibleBackend::errorMessage(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QJsonObject holder;
    if (doc.isObject())
        holder = doc.object();
    else if (doc.isArray() && !doc.array().isEmpty() && doc.array().first().isObject())
        holder = doc.array().first().toObject();
    const QJsonValue error = holder.value(QLatin1String("error"));
    if (error.isObject() && error.toObject().value(QLatin1String("message")).isString())
        return error.toObject().value(QLatin1String("message")).toString();
    if (error.isString())
        return error.toString();
    return lossyUtf8Text(body.left(400));
}

QFuture<QByteArray> OpenAICompatibleBackend::complete(const QString& system, const QString& prompt,
                                                      const QJsonObject& schema, const QString& effort) const
{
    Q_UNUSED(effort)  // chat-completions services get no effort word
    auto a = std::make_shared<Attempt>();
    a->request = HttpClient::Request(appending(m_baseURL, QStringLiteral("chat/completions")));
    a->request.setRawHeader("content-type", "application/json");
    authorize(a->request, m_apiKey);
    a->model = m_model;
    a->system = system;
    a->prompt = prompt;
    a->schema = schema;
    // Compact JSON from Qt has its keys sorted.
    a->schemaText = lossyUtf8Text(QJsonDocument(schema).toJson(QJsonDocument::Compact));
    a->answer = new AnswerPromise();
    // Taken before send(), so the promise is not touched here once its callback may have run.
    QFuture<QByteArray> future = a->answer->future();
    send(a, Mode::SchemaFormat);
    return future;
}

QFuture<QStringList> OpenAICompatibleBackend::listModels(const QUrl& baseURL, const std::optional<QString>& apiKey)
{
    HttpClient::Request request(appending(baseURL, QStringLiteral("models")));
    authorize(request, apiKey);
    // The list piggybacks on AnswerPromise for cancellation and main-thread
    // delivery, then turns the bytes into names in a continuation.
    auto* answer = new AnswerPromise();
    QFuture<QByteArray> raw = answer->future();
    HttpClient::send(request, "GET", QByteArray(), kListTimeoutMs, answer, [answer](const HttpClient::Response& r) {
        if (r.status == 0)
            failWithoutOpenAIAnswer(answer, r);
        else if (r.status != 200)
            answer->fail(AIError::http(r.status, errorMessage(r.body)));
        else
            answer->succeed(r.body);
    });
    // Sync runs this in the thread that finishes the promise. A failure or cancellation skips it
    // and passes straight to the returned future.
    return raw.then(QtFuture::Launch::Sync, [](const QByteArray& body) {
        // Matched anywhere in the lowercased name: "text-embedding-3-small" goes because of
        // "embed", and a chat model with "audio" in its name goes as well.
        static const char* const skip[] = {"embed",    "tts",        "audio",    "image",      "dall-e",
                                           "whisper",  "transcribe", "realtime", "moderation", "search",
                                           "imagen",   "veo",        "aqa",      "babbage",    "davinci"};
        QStringList out;
        // A body that is not JSON, or has no "data" array, ends as an empty list and not as a
        // failure.
        const QJsonArray data = QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray();
        for (const QJsonValue& v : data) {
            const QJsonValue id = v.toObject().value(QLatin1String("id"));
            if (!id.isString())
                continue;
            QString name = id.toString();
            if (name.startsWith(QLatin1String("models/")))
                name = name.mid(7);
            const QString lower = name.toLower();
            const bool unusable = std::any_of(std::begin(skip), std::end(skip),
                                              [&](const char* w) { return lower.contains(QLatin1String(w)); });
            if (!unusable)
                out << name;
        }
        std::sort(out.begin(), out.end());  // plain code-unit order
        return out;
    });
}

// An earlier word beats a later one, and within a word the last name in sorted order wins: of
// "gemini-2.0-flash-lite" and "gemini-2.5-flash-lite", the second. "flash-lite" has to precede
// "flash", which matches the same names.
std::optional<QString> OpenAICompatibleBackend::suggestedModel(const QStringList& models)
{
    static const char* const words[] = {"flash-lite", "mini", "flash", "haiku", "small"};
    for (const char* w : words) {
        QStringList hits;
        for (const QString& m : models) {
            const QString lower = m.toLower();
            if (lower.contains(QLatin1String(w)) && !lower.contains(QLatin1String("preview")))
                hits << m;
        }
        if (!hits.isEmpty()) {
            std::sort(hits.begin(), hits.end());
            return hits.last();
        }
    }
    // No word matched, so the caller's first entry is taken, even if it is a preview.
    if (models.isEmpty())
        return std::nullopt;
    return models.first();
}

}  // namespace korvane
