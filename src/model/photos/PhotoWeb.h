#pragma once
// The online photo library's web session as the rest of Korvane sees it.
// The session itself (PhotoWebSession: a web engine page on a persistent
// profile, its sign-in checks and its page call channel) lives in the web
// module, libkorvane_web.so, which brings the web engine with it; it is
// loaded the first time the shared model is asked for (the "Google Photos"
// window opening, or an automation command), never at the program's start.
// Threads: main thread.
#include "model/photos/PhotoChannel.h"
#include "model/photos/PreviewSession.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace korvane {

class GooglePhotos;

class PhotoWeb : public QObject, public PhotoChannel, public PagePreviewFetch {
    Q_OBJECT
public:
    // One line per batch call of the page (the automation mode's call log).
    using CallLog = std::function<void(const QString& line)>;

    using QObject::QObject;

    // The session's page (a QWebEnginePage the session owns), for the
    // window's web layer; never null while the session lives.
    virtual QObject* webPage() const = 0;
    // The model whose state, account and page host this session keeps; loads the photos page.
    virtual void start(GooglePhotos* model) = 0;
    // Loads a page of the service in the session and raises the model's pageRequest.
    virtual void show(const QUrl& url) = 0;
    // The window's retry control after a failed first load: loading again.
    virtual void retry() = 0;
    // Resolves once the signed-in photos page is loaded and settled, or after
    // the last wait all the same (the call that follows reports the problem).
    virtual QFuture<void> ensurePhotosPage() = 0;
};

// The web module's table (korvane_web_entry).
struct PhotoWebTable {
    // A new session on the persistent profile; with a call log the page's
    // batch calls are reported to it. Nothing loads until start().
    PhotoWeb* (*makeSession)(PhotoWeb::CallLog callLog);
    // A preview session's downloads, a child of `session` (see PreviewSession::withCookiesOf).
    PreviewWork* (*makePreviewWork)(const PreviewSession::Cookies* cookies, PagePreviewFetch* fallback,
                                    PreviewSession* session);
};

// The one model of the online photo library with its web session, made on
// first use; the session's page and profile go at quit (the session is
// null from then on). When the web module can't be loaded there is no
// session: the model is in its failed state with the sentence that says so
// (googlePhotosSessionMissing), and its calls fail with it.
GooglePhotos& googlePhotosShared();
PhotoWeb* googlePhotosSession();
QString googlePhotosSessionMissing();

}  // namespace korvane
