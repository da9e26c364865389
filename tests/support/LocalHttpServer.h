#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of anything that talks to a
// service (AI backends, feedback): records every request (method, path,
// headers, body) and answers from a handler that sees the request, so tests
// speak the services' real wire formats. It can also stay silent (time-outs)
// or drop every connection at once.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

namespace korvane::test {

struct HttpRequestSeen {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
    QJsonObject json() const;
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QByteArray extraHeaders;  // full lines, each ending in "\r\n"
    static HttpReply json(int status, const QByteArray& body) { return {status, body, "application/json"}; }
};

class LocalHttpServer : public QObject {
public:
    using Handler = std::function<HttpReply(const HttpRequestSeen&)>;
    LocalHttpServer();
    QUrl url(const QString& path = QString()) const;
    void setHandler(Handler h) { m_handler = std::move(h); }
    // Answers the next requests in order, repeating the last one.
    void replyInOrder(QList<HttpReply> replies);
    // Answers every request with this status and JSON body.
    void answer(int status, const QByteArray& body = {}) { replyInOrder({HttpReply::json(status, body)}); }
    const QList<HttpRequestSeen>& requests() const { return m_requests; }
    // While held, requests are recorded but not answered.
    void setHold(bool hold) { m_hold = hold; }
    // Stops holding and answers the held requests now, with the current handler.
    void answerHeld();
    // While dropping, each request is recorded and its connection cut without an answer.
    void setDrop(bool drop) { m_drop = drop; }
    int disconnects() const { return m_disconnects; }

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        HttpRequestSeen request;
    };
    void onConnection();
    void answer(QTcpSocket* socket, const HttpRequestSeen& req);
    QTcpServer m_server;
    Handler m_handler;
    QList<HttpRequestSeen> m_requests;
    bool m_hold = false;
    QList<Held> m_held;
    bool m_drop = false;
    int m_disconnects = 0;
};

// Runs the event loop until the future finishes (with a generous hang guard).
template <typename F>
bool waitFor(const F& future);
bool spinUntil(const std::function<bool()>& done);

template <typename F>
bool waitFor(const F& future)
{
    return spinUntil([&] { return future.isFinished(); });
}

}  // namespace korvane::test
