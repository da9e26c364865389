// The net module (libkorvane_net.so): every use of Qt Network, behind the
// table in ai/NetModule.h.
#include "ai/NetModule.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QDeadlineTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace korvane::HttpClient {

namespace {
QNetworkAccessManager* manager()
{
    // One manager for the process, like the platform's shared session; it
    // lives on the main thread where every request starts.
    static QPointer<QNetworkAccessManager> shared;
    if (!shared)
        shared = new QNetworkAccessManager(QCoreApplication::instance());
    return shared;
}

// A request body that can be read once and never rewound. When a connection
// drops after the request went out, Qt quietly sends the request again if it
// can rewind the body; an AI request is not safe to repeat (one call would
// become two paid answers), so the rewind fails and the drop is reported.
class OneShotBody : public QIODevice {
public:
    OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_read >= m_bytes.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_read);
        if (n <= 0)
            return -1;
        std::memcpy(data, m_bytes.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

QString failureText(QNetworkReply* reply)
{
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:  // the transfer time-out aborts the reply
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The request timed out.");
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The network connection was lost.");
    default:
        return reply->errorString();
    }
}

// A failure of the connection itself, as opposed to an HTTP error status
// (which Qt also reports as an error, with the answer's body intact).
bool connectionFailed(QNetworkReply::NetworkError e)
{
    return (e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied)
           || e == QNetworkReply::ProtocolFailure;
}

struct Exchange;

// The answers being read now. Every exchange runs on the main thread, so
// no lock: the list is only touched there.
QList<Exchange*>& answersBeingRead()
{
    static QList<Exchange*> live;
    return live;
}

struct Exchange {
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
    bool tooLargeTogether = false;  // let go so that the answers read at once stay within the cap
    QPointer<QNetworkReply> reply;

    explicit Exchange(QNetworkReply* r) : reply(r) { answersBeingRead().append(this); }
    ~Exchange() { answersBeingRead().removeOne(this); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Drops what this answer holds and ends its exchange as too large. The
    // abort waits for the event loop: this may run inside another reply's
    // handler, and an abort finishes its reply (and calls back) at once.
    void letGo()
    {
        tooLarge = true;
        body = QByteArray();
        if (reply)
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }
};

// Makes room for `more` bytes of `self`'s answer: the answers being read at
// once hold at most the cap together, not each, since the advisor and the
// overview ask side by side and two answers that never end would otherwise
// cost twice the cap. While they would pass it, the largest other answer is
// let go; false when `self` is the largest (it is the one past the cap).
bool roomForAnswerBytes(Exchange* self, qint64 more)
{
    qint64 total = 0;
    for (const Exchange* e : answersBeingRead())
        total += e->body.size();
    while (total + more > kMaxReplyBytes) {
        Exchange* largest = self;
        for (Exchange* e : answersBeingRead()) {
            if (!e->tooLarge && e->body.size() > largest->body.size())
                largest = e;
        }
        if (largest == self) {
            self->tooLargeTogether = true;
            return false;
        }
        total -= largest->body.size();
        largest->tooLargeTogether = true;
        largest->letGo();
    }
    return true;
}

// How far Qt's network thread may read ahead of this thread: past it, the
// network thread stops taking bytes off the connection until this thread
// has read them, so a server that never stops is held back by the
// connection itself instead of piling up in memory.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

// Qt hands the read-ahead limit to its network thread only for a transfer
// already started, and drops it otherwise. A request without a body starts
// while the reply is made; one with a body starts from the event loop a
// moment later. Set now and again queued behind that start, the limit
// reaches every transfer.
void limitHttpSendReadAhead(QNetworkReply* reply)
{
    reply->setReadBufferSize(kReadBufferBytes);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kReadBufferBytes); }, Qt::QueuedConnection);
}

// The block an answer of unknown length starts in; nearly every answer fits.
constexpr qint64 kFirstBlockBytes = 1024 * 1024;

// Moves what has come into the body's own buffer, read straight into it (no
// readAll() copy beside it), so the answer is held once. Past the first
// block the body takes the whole cap at once: that is address space, which
// becomes memory only as the bytes land, and no half-full block is ever
// copied into a bigger one (growing by doubling held 32 and 64 MB side by
// side). False, with nothing read, when it would go past the cap (its own,
// or the one the answers being read share).
bool takeInReplyBytes(QNetworkReply* reply, Exchange& state)
{
    QByteArray& body = state.body;
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return true;
    const qint64 had = body.size();
    const qint64 wanted = had + available;
    if (wanted > kMaxReplyBytes || !roomForAnswerBytes(&state, available))
        return false;
    if (wanted > body.capacity())
        body.reserve(wanted <= kFirstBlockBytes ? kFirstBlockBytes : kMaxReplyBytes);
    body.resize(wanted);
    const qint64 got = reply->read(body.data() + had, available);
    body.resize(had + std::max<qint64>(0, got));
    return true;
}

// How many redirects one exchange follows.
constexpr int kMaxRedirects = 10;

// One request of an exchange: the first, or one a redirect asked for.
struct Hop {
    QUrl url;
    QByteArray verb;
    QByteArray body;
    int redirectsLeft = kMaxRedirects;
};

// Where a redirect answer sends the request, and how: a 301, 302 or 303
// of a request with a body asks again without it, as browsers and Qt do; a
// 307 or 308 asks again the same way. Only within the same origin (the
// scheme, host and port), since keys travel in headers. Nothing when the
// answer is no redirect to follow.
std::optional<Hop> nextHop(QNetworkReply* reply, const Hop& hop, int status)
{
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!target.isValid())
        return std::nullopt;
    Hop next = hop;
    next.url = hop.url.resolved(target);
    next.redirectsLeft = hop.redirectsLeft - 1;
    if (next.url.scheme() != hop.url.scheme() || next.url.host() != hop.url.host()
        || next.url.port(-1) != hop.url.port(-1))
        return std::nullopt;
    if (status != 307 && status != 308 && !next.body.isEmpty()) {
        next.verb = "GET";
        next.body.clear();
    }
    return next;
}

void sendHop(const Request& request, const Hop& hop, int timeoutMs, const std::shared_ptr<QDeadlineTimer>& until,
             QPointer<QObject> guard, std::function<void(const Response&)> done);

// Named apart from the light HttpClient::send in the core, which forwards here.
void sendNow(const Request& request, const QByteArray& verb, const QByteArray& body, int timeoutMs, QObject* owner,
          std::function<void(const Response&)> done)
{
    // The whole exchange, redirects included, ends by the time-out.
    auto until = std::make_shared<QDeadlineTimer>(timeoutMs);
    sendHop(request, Hop{request.url, verb, body}, timeoutMs, until, QPointer<QObject>(owner), std::move(done));
}

// Redirects are followed here, each as a request of its own, rather than by
// Qt: a transfer Qt starts again for a redirect drops the read-ahead limit
// until this thread sees its answer's headers, and a busy window would let
// an endless answer pile up meanwhile.
void sendHop(const Request& request, const Hop& hop, int timeoutMs, const std::shared_ptr<QDeadlineTimer>& until,
             QPointer<QObject> guard, std::function<void(const Response&)> done)
{
    if (!guard)
        return;  // the owner went away (a cancelled answer) between two requests
    QNetworkRequest req(hop.url);
    // The answer comes as it is held, never compressed: the cap then counts
    // the bytes themselves. Qt would otherwise ask for gzip and unpack it
    // beside a copy of the packed bytes, and an endless answer that packs
    // well was unpacked (gigabytes of it) without ever reaching this side.
    req.setRawHeader("Accept-Encoding", "identity");
    for (const auto& [name, value] : request.rawHeaders)
        req.setRawHeader(name, value);
    // A silence of the whole time-out ends the exchange early; the deadline below bounds the rest.
    req.setTransferTimeout(timeoutMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (hop.body.isEmpty()) {
        reply = manager()->sendCustomRequest(req, hop.verb);
    } else {
        // Streamed from a body that cannot be rewound, so the request is sent
        // once per call (see OneShotBody); the length lets Qt stream it unbuffered.
        req.setHeader(QNetworkRequest::ContentLengthHeader, hop.body.size());
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* device = new OneShotBody(hop.body, nullptr);
        reply = manager()->sendCustomRequest(req, hop.verb, device);
        device->setParent(reply);
    }
    auto state = std::make_shared<Exchange>(reply);
    // The owner going away (a cancelled answer) aborts the exchange.
    QObject::connect(guard.data(), &QObject::destroyed, reply, [reply] { reply->abort(); });

    // The whole exchange ends by the time-out, however slowly bytes keep coming.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });
    deadline->start(int(std::max<qint64>(0, until->remainingTime())));

    // The answer is taken in as it comes, so its size is known all along: the
    // body holds at most the cap, once, and an answer past the cap is let go
    // and ends the exchange at once.
    limitHttpSendReadAhead(reply);
    auto tooLarge = [reply, state] {
        state->tooLarge = true;
        state->body = QByteArray();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, tooLarge] {
        // The answer's headers came, so its transfer has started: the limit
        // holds from here on, whatever became of the two above.
        reply->setReadBufferSize(kReadBufferBytes);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxReplyBytes)
            tooLarge();
        else if (length.isValid() && length.toLongLong() > state->body.capacity())
            state->body.reserve(length.toLongLong());  // one block of the announced size
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, tooLarge] {
        if (!state->tooLarge && !takeInReplyBytes(reply, *state))
            tooLarge();
    });

    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, guard, state, request, hop, timeoutMs, until, done = std::move(done)]() mutable {
        reply->deleteLater();
        if (!guard)
            return;
        Response r;
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = code.isValid() ? code.toInt() : 0;
        // Qt asks to send the body again for a 307 or 308 and, as it can't
        // (see OneShotBody), reports that as the reply's error: a redirect
        // all the same.
        const bool resendAsked = (status == 307 || status == 308)
                                 && reply->error() == QNetworkReply::ContentReSendError;
        if (!state->tooLarge && !state->timedOut && (resendAsked || !connectionFailed(reply->error()))) {
            if (const std::optional<Hop> next = nextHop(reply, hop, status)) {
                if (next->redirectsLeft < 0 || until->hasExpired()) {
                    r.errorText = until->hasExpired()
                                      ? QStringLiteral("The request timed out.")
                                      : QStringLiteral("The AI service redirected the request too many times.");
                    done(r);
                    return;
                }
                sendHop(request, *next, timeoutMs, until, guard, std::move(done));
                return;
            }
        }
        if (!state->tooLarge && !takeInReplyBytes(reply, *state)) {
            state->tooLarge = true;
            state->body = QByteArray();
        }
        r.answerBegan = status != 0;
        if (state->tooLarge) {
            r.tooLarge = true;
            r.answerBegan = true;
            r.errorText = (state->tooLargeTogether
                               ? QStringLiteral("The AI's answers together were larger than %1 MB, so the largest "
                                                "was not read.")
                               : QStringLiteral("The AI's answer was larger than %1 MB, so it was not read."))
                              .arg(kMaxReplyBytes / (1024 * 1024));
        } else if (state->timedOut) {
            r.errorText = QStringLiteral("The request timed out.");
        } else if (status != 0 && connectionFailed(reply->error())) {
            // The headers came but the rest did not: the answer is not whole.
            r.errorText = reply->error() == QNetworkReply::OperationCanceledError
                              ? QStringLiteral("The request timed out.")
                              : QStringLiteral("The answer was cut off before it was complete.");
        } else {
            r.answerBegan = false;
            r.status = status;
            state->body.squeeze();  // gives back the address space the bytes did not fill
            r.body = std::move(state->body);
            if (r.status == 0)
                r.errorText = failureText(reply);
        }
        done(r);
    });
}

}  // namespace

}  // namespace korvane::HttpClient

namespace korvane::net {

namespace {

void postWithoutCredentials(const QUrl& url, const QByteArray& contentType, const QByteArray& body, int timeoutMs,
                            std::function<void(const PostReply&)> done)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(timeoutMs);
    // No credentials of any kind: no cookies, no cached logins.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    // One manager per request: two requests are independent, and nothing
    // (cookies, connections) outlives the answer.
    auto* manager = new QNetworkAccessManager();
    QNetworkReply* reply = manager->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, done = std::move(done)] {
        PostReply r;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        r.hasStatus = status.isValid();
        r.status = r.hasStatus ? status.toInt() : 0;
        const QNetworkReply::NetworkError error = reply->error();
        r.failed = error != QNetworkReply::NoError;
        r.timedOut = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
        r.errorString = reply->errorString();
        r.body = reply->readAll();
        reply->deleteLater();
        manager->deleteLater();
        done(r);
    });
}

const char* networkErrorName(int error)
{
    return QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
}

const NetTable kNetTable{
    &HttpClient::sendNow,
    &postWithoutCredentials,
    &networkErrorName,
};

}  // namespace

}  // namespace korvane::net

extern "C" __attribute__((visibility("default"))) const korvane::net::NetTable* korvane_net_entry()
{
    return &korvane::net::kNetTable;
}
