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

QNetworkReply* PreviewSession::get(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return m_net->get(request);
}

QFuture<QByteArray> PreviewSession::fetch(const GPhotoItem& item, int size)
{
    const QUrl url = previewUrl(item, size);
    if (!url.isValid() || !PhotoHosts::allowed(url))
        return readyPreview({});
    QNetworkReply* reply = get(url);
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

QFuture<PreviewSession::PlainAnswer> PreviewSession::fetchPlain(const QUrl& url)
{
    auto promise = std::make_shared<QPromise<PlainAnswer>>();
    promise->start();
    QFuture<PlainAnswer> out = promise->future();
    if (!url.isValid() || !PhotoHosts::allowed(url)) {
        PlainAnswer refused;
        refused.error = QNetworkReply::ProtocolUnknownError;
        refused.errorString = QStringLiteral("The address is not one of the service's.");
        promise->addResult(refused);
        promise->finish();
        return out;
    }
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::finished, this, [reply, promise] {
        reply->deleteLater();
        PlainAnswer a;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        a.answered = status.isValid();
        a.status = status.toInt();
        // The MIME type alone, without its parameters.
        a.type = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(QLatin1Char(';'), 0, 0).trimmed();
        a.bytes = reply->readAll().size();
        a.error = int(reply->error());
        a.errorString = reply->errorString();
        promise->addResult(a);
        promise->finish();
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
