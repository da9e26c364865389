// A preview session's downloads (PreviewSession forwards here): its own
// network manager with no disk cache and a jar holding a cookie snapshot.
#include "model/photos/web/PreviewFetcher.h"

#include "model/photos/PhotoHosts.h"
#include "model/photos/web/CookieMirror.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPromise>

namespace korvane {

namespace {

// A jar that only holds the snapshot it was given (and what the answers set).
class SnapshotJar : public QNetworkCookieJar {
public:
    // The cookies go in through setAllCookies because it is protected in QNetworkCookieJar, so
    // only a subclass can fill a jar whole.
    SnapshotJar(const QList<QNetworkCookie>& cookies, QObject* parent) : QNetworkCookieJar(parent)
    {
        setAllCookies(cookies);
    }
};

}  // namespace

PreviewFetcher::PreviewFetcher(const QList<QNetworkCookie>& cookies, PagePreviewFetch* fallback, QObject* parent)
    : QObject(parent), m_net(new QNetworkAccessManager(this)), m_fallback(fallback)
{
    // The manager takes ownership of the jar, which goes away with it and, through it, with this
    // object.
    m_net->setCookieJar(new SnapshotJar(cookies, m_net));
    m_net->setCache(nullptr);
    // One entry per cookie, in snapshot order, so two cookies of one domain give that domain
    // twice.
    for (const QNetworkCookie& c : cookies)
        m_cookieDomains.append(c.domain());
}

QNetworkReply* PreviewFetcher::get(const QUrl& url)
{
    QNetworkRequest request(url);
    // The timeout is read per request, so setTimeout() affects only later downloads. A request
    // that runs out of time still emits finished, with an error, so its promise is completed.
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return m_net->get(request);
}

QFuture<QByteArray> PreviewFetcher::fetch(const QUrl& url)
{
    // The session checked the address.
    QNetworkReply* reply = get(url);
    // Shared because both the finished handler and the fallback's continuation need it: whichever
    // of them ends the download completes the promise.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    QFuture<QByteArray> out = promise->future();
    connect(reply, &QNetworkReply::finished, this, [this, reply, promise, url] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        // An answer counts only as a 200 with an image type. A web page sent with status 200, for
        // example, is dropped and the address is tried again through the fallback.
        if (reply->error() == QNetworkReply::NoError && status == 200 && type.startsWith(QLatin1String("image/"))) {
            promise->addResult(reply->readAll());
            promise->finish();
            return;
        }
        // This continuation can rely on getting bytes, since fallback() turns failure and
        // cancellation into an empty array. Without that the promise would be left unfinished
        // here.
        fallback(url).then(this, [promise](const QByteArray& bytes) {
            promise->addResult(bytes);
            promise->finish();
        });
    });
    return out;
}

// Reports how a direct download went instead of handing over its bytes, and never uses the
// fallback. Unlike fetch(), it checks the address itself.
QFuture<PreviewSession::PlainAnswer> PreviewFetcher::fetchPlain(const QUrl& url)
{
    using PlainAnswer = PreviewSession::PlainAnswer;
    auto promise = std::make_shared<QPromise<PlainAnswer>>();
    promise->start();
    QFuture<PlainAnswer> out = promise->future();
    // A refused address makes no request. The refusal arrives as an ordinary result in a finished
    // future, so callers read it like a network error.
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
        // Without an HTTP answer the attribute is invalid, giving answered false and status 0. A
        // 404 gives answered true, status 404 and an error as well.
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

// Empty bytes stand for every way of getting nothing: no fallback set, a failed fetch or a
// cancelled one.
QFuture<QByteArray> PreviewFetcher::fallback(const QUrl& url)
{
    if (!m_fallback)
        return QtFuture::makeReadyFuture(QByteArray());
    return m_fallback->fetchInPage(url).onFailed([] { return QByteArray(); }).onCanceled([] { return QByteArray(); });
}

// ---- the web module's table entries ----

PreviewWork* makePreviewWork(const PreviewSession::Cookies* cookies, PagePreviewFetch* fallback,
                             PreviewSession* session)
{
    // Three cases: a null pointer gives an empty jar, a pointer to an empty function gives all
    // cookies of the shared mirror, and a set function is called once, here, for its cookies.
    if (!cookies)
        return new PreviewFetcher({}, fallback, session);
    return new PreviewFetcher(*cookies ? (*cookies)() : CookieMirror::shared().all(), fallback, session);
}

}  // namespace korvane
