#pragma once
// The web session of the online photo library: a page (no view of its own;
// the window shows it with setPage and never owns it) on a named persistent
// web profile under $XDG_DATA_HOME/Korvane/WebProfile/GooglePhotos (0700),
// so the person's sign-in survives quitting. It follows the page to tell the
// model loading → signIn → ready, mirrors the profile's cookies for preview
// downloads, and is the model's real PhotoChannel: each call runs the
// service's own batch request inside the signed-in page, and the page hands
// the outcome back through a web channel object keyed by a random 128-bit
// nonce. Nothing of the session is logged (no page console, cookies, token
// or bodies), except in the automation mode, where a call log may be given:
// it then gets one line per batch call the page makes (its procedure id and
// its request fields without the anti-forgery token `at`, see callLogLine).
// The session is the web module's own (model/photos/PhotoWeb.h is what the
// rest of Korvane sees of it).
// Threads: main thread.
#include "model/photos/PhotoWeb.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineLoadingInfo;
class QWebChannel;

namespace korvane {

class GooglePhotos;

// The object the page calls back; one settle() per call.
class PageCallResults : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // {nonce, ok, value | message}
    Q_INVOKABLE void settle(const QJsonObject& result);
Q_SIGNALS:
    void settled(const QJsonObject& result);
};

// The object the page's call log script reports each batch call to.
class PageCallLog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The call's absolute address and its request body (a text, or null).
    Q_INVOKABLE void note(const QString& address, const QJsonValue& body);
Q_SIGNALS:
    void noted(const QString& address, const QJsonValue& body);
};

class PhotoWebSession : public PhotoWeb {
    Q_OBJECT
public:
    // The waits of the session; the service's values by default, short ones in tests.
    struct Timings {
        int tries = 3;
        int tryTimeoutMs = 60000;  // each fetch's abort signal
        int backoffMs = 2000;      // after try n, wait n times this
        int loadTimeoutMs = 60000;
        int ensureWaitMs = 100;    // the photos page check: 150 waits of 0.1 s
        int ensureWaits = 150;
        int previewTimeoutMs = 30000;
        // Past the script's own tries and waits (and 10 s more), a call fails
        // with "no answer in time"; a test may set the limit itself.
        int outerLimitOverrideMs = 0;
        int outerLimitMs() const
        {
            return outerLimitOverrideMs > 0 ? outerLimitOverrideMs
                                            : tries * tryTimeoutMs + backoffMs * tries * (tries - 1) / 2 + 10000;
        }
    };

    // Makes the profile and the page; nothing loads until start(). With a
    // call log the page's batch calls are reported to it (photos host only).
    explicit PhotoWebSession(Timings timings, CallLog callLog = {}, QObject* parent = nullptr);
    PhotoWebSession() : PhotoWebSession(Timings{}) {}
    // Deletes the page, then the profile (the engine wants that order).
    ~PhotoWebSession() override;

    // The model whose state, account and page host this session keeps; loads the photos page.
    void start(GooglePhotos* model) override;

    QWebEnginePage* page() const { return m_page; }
    QObject* webPage() const override;
    // Loads a page of the service in the session and raises the model's pageRequest.
    void show(const QUrl& url) override;
    // The window's retry control after a failed first load: loading again.
    void retry() override;
    // Resolves once the signed-in photos page is loaded and settled, or after
    // the last wait all the same (the call that follows reports the problem).
    QFuture<void> ensurePhotosPage() override;

    // PhotoChannel: the service's batch call made from inside the page.
    QFuture<QJsonValue> call(const QString& id, const QJsonValue& request) override;
    // PagePreviewFetch: the preview fetched from inside the page with its
    // credentials (30-second abort), its bytes, or empty for anything else.
    QFuture<QByteArray> fetchInPage(const QUrl& url) override;

    // The profile's folder ($XDG_DATA_HOME/Korvane/WebProfile/GooglePhotos), made 0700.
    static QString profileDir();
    // A call's page script with its arguments as one JSON literal (tested).
    static QString callScript(const QString& nonce, const QString& id, const QString& requestJson,
                              const QString& origin, const Timings& timings);
    // The JSON text of `value` safe inside a script: U+2028/2029 escaped.
    static QString scriptLiteral(const QJsonValue& value);
    // The call log's line for a batch call: the address's `rpcids`, a blank,
    // and the body read as form fields with every `at` field dropped, each
    // name and value URL-decoded, joined by "&", line ends made blanks and
    // cut to 600 characters. Nothing for an address without "batchexecute"
    // or a body that is not text.
    static std::optional<QString> callLogLine(const QUrl& address, const QJsonValue& body);

private:
    struct Pending;
    void onLoading(const QWebEngineLoadingInfo& info);
    void checkSignIn();
    void signedOut();
    void load(const QUrl& url);
    void onSettled(const QJsonObject& result);
    void onCallNoted(const QString& address, const QJsonValue& body);
    void failAll(const QString& sentence);
    void finish(const QString& nonce, const QJsonValue* value, const QString& failure);
    // Runs `script` (taking the nonce) in the page; the outcome's value as the page gave it.
    QFuture<QJsonValue> runInPage(const std::function<QString(const QString& nonce)>& script, bool raw, int limitMs);

    Timings m_timings;
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    PageCallResults* m_results = nullptr;
    CallLog m_callLog;
    QPointer<GooglePhotos> m_model;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    bool m_loading = false;
    bool m_timedOut = false;
    QTimer* m_loadTimer = nullptr;
};

}  // namespace korvane
