#pragma once
// Answers AI requests with one call to the Anthropic messages endpoint using
// the person's own API key, asking for structured output under the caller's
// schema. The key is sent as a header only; it is never logged or shown.
#include "ai/AIBackend.h"

#include <QUrl>

namespace korvane {

class AnthropicAPIBackend : public AIBackend {
public:
    // The public service; tests pass a local address instead.
    static QUrl defaultBaseURL();

    AnthropicAPIBackend(QString apiKey, QString model, QUrl baseURL = defaultBaseURL());

    const QString& apiKey() const { return m_apiKey; }
    const QString& model() const { return m_model; }
    const QUrl& baseURL() const { return m_baseURL; }

    QString label() const override;
    QFuture<QByteArray> complete(const QString& system, const QString& prompt, const QJsonObject& schema,
                                 const QString& effort) const override;

private:
    QString m_apiKey;
    QString m_model;
    QUrl m_baseURL;
};

}  // namespace korvane
