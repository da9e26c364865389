#include "ai/HttpClient.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <algorithm>
#include <cstring>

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
}  // namespace

void send(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body, int timeoutMs,
          QObject* owner, std::function<void(const Response&)> done)
{
    QNetworkRequest req = request;
    req.setTransferTimeout(timeoutMs);
    // Keys travel in headers: never let a redirect carry them to another host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (body.isEmpty()) {
        reply = manager()->sendCustomRequest(req, verb);
    } else {
        // Streamed from a body that cannot be rewound, so the request is sent
        // once per call (see OneShotBody); the length lets Qt stream it unbuffered.
        req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* device = new OneShotBody(body, nullptr);
        reply = manager()->sendCustomRequest(req, verb, device);
        device->setParent(reply);
    }
    QPointer<QObject> guard(owner);
    // The owner going away (a cancelled answer) aborts the exchange.
    QObject::connect(owner, &QObject::destroyed, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, done = std::move(done)] {
        reply->deleteLater();
        if (!guard)
            return;
        Response r;
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        r.status = code.isValid() ? code.toInt() : 0;
        r.body = reply->readAll();
        if (r.status == 0)
            r.errorText = failureText(reply);
        done(r);
    });
}

}  // namespace korvane::HttpClient
