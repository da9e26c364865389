#include "ai/HttpClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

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
}  // namespace

void send(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body, int timeoutMs,
          QObject* owner, std::function<void(const Response&)> done)
{
    QNetworkRequest req = request;
    req.setTransferTimeout(timeoutMs);
    // Keys travel in headers: never let a redirect carry them to another host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = manager()->sendCustomRequest(req, verb, body);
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
            r.errorText = reply->errorString();
        done(r);
    });
}

}  // namespace korvane::HttpClient
