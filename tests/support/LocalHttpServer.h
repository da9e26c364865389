#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of anything that talks to a
// service (AI backends, feedback, the online photo library): records every
// request (method, host, path, headers, body) and answers from a handler
// that sees the request, so tests speak the services' real wire formats.
// It also serves as an HTTP proxy (request lines in proxy form, "GET
// http://photos.fake.test/x HTTP/1.1"): with QNetworkProxy pointed at it,
// made-up hosts need no name lookup, and requests go to the handler set for
// their host. It can also stay silent (time-outs) or drop every connection.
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
    QByteArray host;  // from a proxy-form request line ("GET http://host/path"), else the Host header, port cut
    QByteArray path;  // path and query, also for proxy-form requests
    QHash<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
    QJsonObject json() const;
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QByteArray extraHeaders{};  // full lines, each ending in "\r\n"
    // For tests of cut-off, stalling and endless answers:
    qint64 declaredLength = -1;  // the Content-Length sent; -1 the body's size; -2 none (the body runs to the close)
    enum class After {
        Close,    // close the connection once the body is out
        Stall,    // keep the connection open and send nothing more
        Trickle,  // keep sending one byte every trickleMs
        Flood,    // keep sending bytes as fast as the client takes them
    };
    After after = After::Close;
    int trickleMs = 1000;
    static HttpReply json(int status, const QByteArray& body) { return {status, body, "application/json"}; }
};

class LocalHttpServer : public QObject {
public:
    using Handler = std::function<HttpReply(const HttpRequestSeen&)>;
    LocalHttpServer();
    QUrl url(const QString& path = QString()) const;
    void setHandler(Handler h) { m_handler = std::move(h); }
    // Requests for `host` go to this handler instead of the general one.
    void setHostHandler(const QByteArray& host, Handler h) { m_hostHandlers.insert(host.toLower(), std::move(h)); }
    // The address to give QNetworkProxy (HttpProxy) so every request comes here.
    quint16 port() const { return m_server.serverPort(); }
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
    QHash<QByteArray, Handler> m_hostHandlers;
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
