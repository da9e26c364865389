// The light preview session: the preview address, and the forwarding of the
// downloads to the web module, loaded with the first session.
#include "model/photos/PreviewSession.h"

#include "model/photos/PhotoHosts.h"
#include "model/photos/PhotoWeb.h"
#include "platform/Module.h"

namespace korvane {

namespace {

// QNetworkReply::ProtocolUnknownError, what a download without the web module
// reports: nothing was asked.
constexpr int kNothingAskedError = 301;

// The web module's table, or the sentence why it can't be loaded.
const PhotoWebTable* webTable(QString* missing)
{
    std::string why;
    const PhotoWebTable* t = platform::moduleTableIfLoads<PhotoWebTable>("web", &why);
    if (!t)
        *missing = QString::fromStdString(why);
    return t;
}

}  // namespace

std::unique_ptr<PreviewSession> PreviewSession::withCookiesOf(const Cookies* cookies, PagePreviewFetch* fallback)
{
    std::unique_ptr<PreviewSession> session(new PreviewSession());
    if (const PhotoWebTable* t = webTable(&session->m_missing))
        session->m_work = t->makePreviewWork(cookies, fallback, session.get());
    return session;
}

PreviewSession::~PreviewSession() = default;

QStringList PreviewSession::cookieDomains() const
{
    return m_work ? m_work->cookieDomains() : QStringList();
}

void PreviewSession::setTimeoutForTests(int ms)
{
    if (m_work)
        m_work->setTimeout(ms);
}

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
    if (!m_work || !url.isValid() || !PhotoHosts::allowed(url))
        return QtFuture::makeReadyFuture(QByteArray());
    return m_work->fetch(url);
}

QFuture<PreviewSession::PlainAnswer> PreviewSession::fetchPlain(const QUrl& url)
{
    if (m_work)
        return m_work->fetchPlain(url);
    PlainAnswer missing;
    missing.error = kNothingAskedError;
    missing.errorString = m_missing;
    return QtFuture::makeReadyFuture(missing);
}

}  // namespace korvane
