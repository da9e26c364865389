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

private:
    QFuture<QByteArray> fallback(const QUrl& url);
    QNetworkReply* get(const QUrl& url);
    QNetworkAccessManager* m_net;
    PagePreviewFetch* m_fallback;
    int m_timeoutMs = PreviewSession::kTimeoutMs;
};

// The web module's table entries for preview sessions (PhotoWebTable).
PreviewWork* makePreviewWork(const QList<QNetworkCookie>& cookies, PagePreviewFetch* fallback, PreviewSession* session);
PreviewWork* makePreviewWorkFrom(const PreviewSession::Cookies* cookies, PagePreviewFetch* fallback,
                                 PreviewSession* session);
QStringList previewCookieDomains(const PreviewSession::Cookies& cookies);

}  // namespace korvane
