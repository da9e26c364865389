#pragma once
// Downloading previews of online library items. One session per use (a
// look-over run, a large preview, an automation command): its own network
// manager with no disk cache, a 30-second transfer time-out, and a cookie
// jar holding a snapshot of the profile's cookies taken when it is made.
// An answer counts only as HTTP 200 with an "image/…" type; anything else
// (a sign-in page, 304, 403, a network error) is retried once from inside
// the signed-in page through the PagePreviewFetch the web session provides.
// The result is the picture's bytes, or empty for nothing; it never fails.
// Preview addresses are taken only over https (http only for ".test" and
// loopback hosts).
// The downloading itself (Qt Network) lives in the web module
// (model/photos/web/PreviewFetcher.cpp), loaded with the first session; when
// it can't be loaded, previews are empty and a plain download is an error
// with the sentence that says so.
// Threads: main thread.
#include "model/photos/GPhotoItem.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkCookie;

namespace korvane {

// The in-page fallback: fetches `url` from inside the signed-in page with
// the page's credentials; the body's bytes, or empty when it failed.
class PagePreviewFetch {
public:
    virtual ~PagePreviewFetch() = default;
    virtual QFuture<QByteArray> fetchInPage(const QUrl& url) = 0;
};

class PreviewWork;

class PreviewSession : public QObject {
public:
    // The cookies a session takes, read when it is made.
    using Cookies = std::function<QList<QNetworkCookie>()>;

    ~PreviewSession() override;
    // A session with what `cookies` gives now: none when `cookies` is null,
    // the web profile's (CookieMirror) when it is unset. `fallback` may be
    // null (no page to ask); it must outlive the session.
    static std::unique_ptr<PreviewSession> withCookiesOf(const Cookies* cookies, PagePreviewFetch* fallback);

    // The domains of the cookies the session took when it was made; empty
    // when the web module can't be loaded.
    QStringList cookieDomains() const;

    // The item's preview address at `size` pixels ("<thumb>=w<size>-h<size>-k-no"); invalid when none.
    static QUrl previewUrl(const GPhotoItem& item, int size);
    QFuture<QByteArray> fetch(const GPhotoItem& item, int size);

    // What a plain download brought, whatever it was (the automation mode's
    // preview probe): no fallback, nothing taken or refused by its type.
    struct PlainAnswer {
        bool answered = false;  // an HTTP answer came, of any status
        int status = 0;
        QString type;           // its MIME type without parameters, empty when none
        qint64 bytes = 0;
        int error = 0;          // QNetworkReply::NetworkError when there was no answer
        QString errorString;
    };
    // A download of `url` through this session's cookies; an address outside
    // the allowed hosts ends as an error without a request.
    QFuture<PlainAnswer> fetchPlain(const QUrl& url);

    static constexpr int kTimeoutMs = 30000;
    void setTimeoutForTests(int ms);

private:
    PreviewSession() = default;
    PreviewWork* m_work = nullptr;  // a child; null when the web module can't be loaded
    QString m_missing;              // then, the sentence that says so
};

// The downloads of one session, made by the web module (PhotoWebTable).
class PreviewWork {
public:
    virtual ~PreviewWork() = default;
    virtual QFuture<QByteArray> fetch(const QUrl& url) = 0;
    virtual QFuture<PreviewSession::PlainAnswer> fetchPlain(const QUrl& url) = 0;
    virtual void setTimeout(int ms) = 0;
    virtual QStringList cookieDomains() const = 0;
};

}  // namespace korvane
