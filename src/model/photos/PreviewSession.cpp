#include "model/photos/PreviewSession.h"

#include "model/photos/PhotoHosts.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPromise>

namespace korvane {

namespace {

// A jar that only holds the snapshot it was given (and what the answers set).
class SnapshotJar : public QNetworkCookieJar {
public:
    SnapshotJar(const QList<QNetworkCookie>& cookies, QObject* parent) : QNetworkCookieJar(parent)
    {
        setAllCookies(cookies);
    }
};

QFuture<QByteArray> readyPreview(const QByteArray& bytes)
{
    QPromise<QByteArray> p;
    p.start();
    p.addResult(bytes);
    p.finish();
    return p.future();
}

}  // namespace

PreviewSession::PreviewSession(const QList<QNetworkCookie>& cookies, PagePreviewFetch* fallback, QObject* parent)
    : QObject(parent), m_net(new QNetworkAccessManager(this)), m_fallback(fallback)
{
    m_net->setCookieJar(new SnapshotJar(cookies, m_net));
    m_net->setCache(nullptr);
}

PreviewSession::~PreviewSession() = default;

QUrl PreviewSession::previewUrl(const GPhotoItem& item, int size)
{
    const QString n = QString::number(size);
    const QUrl url(item.thumb + QStringLiteral("=w") + n + QStringLiteral("-h") + n + QStringLiteral("-k-no"),
                   QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return {};
    return url;
}

QFuture<QByteArray> PreviewSession::fetch(const GPhotoItem& item, int size)
{
    const QUrl url = previewUrl(item, size);
    if (!url.isValid() || !PhotoHosts::allowed(url))
        return readyPreview({});
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = m_net->get(request);
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    QFuture<QByteArray> out = promise->future();
    connect(reply, &QNetworkReply::finished, this, [this, reply, promise, url] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        if (reply->error() == QNetworkReply::NoError && status == 200 && type.startsWith(QLatin1String("image/"))) {
            promise->addResult(reply->readAll());
            promise->finish();
            return;
        }
        fallback(url).then(this, [promise](const QByteArray& bytes) {
            promise->addResult(bytes);
            promise->finish();
        });
    });
    return out;
}

QFuture<QByteArray> PreviewSession::fallback(const QUrl& url)
{
    if (!m_fallback)
        return readyPreview({});
    return m_fallback->fetchInPage(url).onFailed([] { return QByteArray(); }).onCanceled([] { return QByteArray(); });
}

}  // namespace korvane
