#pragma once
// A preview session's downloads (see model/photos/PreviewSession.h), in the
// web module with the rest of the code that needs Qt Network's cookies.
// Threads: main thread.
#include "model/photos/PreviewSession.h"

#include <QNetworkCookie>
#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;

namespace korvane {

class PreviewFetcher : public QObject, public PreviewWork {
public:
    PreviewFetcher(const QList<QNetworkCookie>& cookies, PagePreviewFetch* fallback, QObject* parent);

    QFuture<QByteArray> fetch(const QUrl& url) override;
    QFuture<PreviewSession::PlainAnswer> fetchPlain(const QUrl& url) override;
    void setTimeout(int ms) override { m_timeoutMs = ms; }
    QStringList cookieDomains() const override { return m_cookieDomains; }

private:
    QFuture<QByteArray> fallback(const QUrl& url);
    QNetworkReply* get(const QUrl& url);
    QNetworkAccessManager* m_net;
    PagePreviewFetch* m_fallback;
    int m_timeoutMs = PreviewSession::kTimeoutMs;
    QStringList m_cookieDomains;  // of the snapshot the jar started with
};

// The web module's table entry for preview sessions (PhotoWebTable).
PreviewWork* makePreviewWork(const PreviewSession::Cookies* cookies, PagePreviewFetch* fallback,
                             PreviewSession* session);

}  // namespace korvane
