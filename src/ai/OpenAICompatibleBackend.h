#pragma once
// Answers AI requests through any service that speaks the OpenAI
// chat-completions protocol: OpenAI, Gemini's compatible endpoint, a local
// model server, the built-in relay. A request is tried in up to three answer
// formats, strictest first, when a service rejects a format (400/422) or its
// answer in that format cannot be read. The effort word is not sent.
#include "ai/AIBackend.h"

#include <QFuture>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace korvane {

class OpenAICompatibleBackend : public AIBackend {
public:
    static QUrl openAIURL();   // https://api.openai.com/v1
    static QUrl geminiURL();   // https://generativelanguage.googleapis.com/v1beta/openai

    OpenAICompatibleBackend(QString provider, QUrl baseURL, std::optional<QString> apiKey, QString model);

    const QString& provider() const { return m_provider; }
    const QUrl& baseURL() const { return m_baseURL; }
    const std::optional<QString>& apiKey() const { return m_apiKey; }
    const QString& model() const { return m_model; }

    QString label() const override;
    QFuture<QByteArray> complete(const QString& system, const QString& prompt, const QJsonObject& schema,
                                 const QString& effort) const override;

    // The usable chat models of a service, sorted; finishes on the main thread.
    static QFuture<QStringList> listModels(const QUrl& baseURL, const std::optional<QString>& apiKey);
    // A sensible default from a model list (small fast models first); none for an empty list.
    static std::optional<QString> suggestedModel(const QStringList& models);

    // The error text of a failed response body (exposed for tests).
    static QString errorMessage(const QByteArray& body);
    // baseURL with one path component appended ("chat/completions", "models").
    static QUrl appending(const QUrl& baseURL, const QString& component);

private:
    QString m_provider;
    QUrl m_baseURL;
    std::optional<QString> m_apiKey;
    QString m_model;
};

}  // namespace korvane
