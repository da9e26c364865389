/*
 * Collects bytes per connection until a whole request is there, records it, then holds it, cuts
 * the connection or answers it. The answer comes from the handler of the request's host, or from
 * the general one, and the reply also decides what happens to the connection afterwards.
 * Everything runs through Qt signals on the event loop, so a test has to keep that loop turning,
 * as `spinUntil` does, for requests to be served.
 */
#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace korvane::test {

QJsonObject HttpRequestSeen::json() const
{
    return QJsonDocument::fromJson(body).object();
}

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the system pick a free one, so `url()` and `port()` ask the server for the
    // number.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
    m_handler = [](const HttpRequestSeen&) { return HttpReply::json(500, "{}"); };
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

// The queue is shared because a std::function may be copied, and all copies must use up the same
// list. Replies 500 and 200 give 500, 200, 200 and so on; the list needs at least one entry.
void LocalHttpServer::replyInOrder(QList<HttpReply> replies)
{
    auto queue = std::make_shared<QList<HttpReply>>(std::move(replies));
    m_handler = [queue](const HttpRequestSeen&) {
        if (queue->size() > 1)
            return queue->takeFirst();
        return queue->first();
    };
}

void LocalHttpServer::onConnection()
{
    // One signal can stand for several waiting connections, so all are taken here.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++m_disconnects;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            // A request may arrive in pieces, so each piece is added and the parse starts over
            // from the first byte.
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            HttpRequestSeen req;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            const QList<QByteArray> first = lines.first().trimmed().split(' ');
            req.method = first.value(0);
            req.path = first.value(1);
            if (req.path.startsWith("http://") || req.path.startsWith("https://")) {
                const QUrl target(QString::fromLatin1(req.path));
                req.host = target.host().toLatin1().toLower();
                req.path = target.path(QUrl::FullyEncoded).toLatin1();
                if (req.path.isEmpty())
                    req.path = "/";
                if (target.hasQuery())
                    req.path += "?" + target.query(QUrl::FullyEncoded).toLatin1();
            }
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                req.headers.insert(name, value);
                // The last colon begins a port only when it comes after a closing bracket:
                // `[::1]:80` becomes `[::1]`, while a bare `[::1]` stays whole. A host from a
                // proxy-form request line takes precedence.
                if (name == "host" && req.host.isEmpty())
                    req.host = value.left(value.lastIndexOf(':') > value.lastIndexOf(']') ? value.lastIndexOf(':')
                                                                                           : value.size())
                                   .toLower();
                if (name == "content-length")
                    length = value.toLongLong();
            }
            if (buffer->size() < headEnd + 4 + length)
                return;  // body still arriving
            req.body = buffer->mid(headEnd + 4, length);
            buffer->clear();
            m_requests << req;
            // Holding is looked at before dropping, so with both set the request is held.
            if (m_hold) {
                m_held.append({socket, req});
                return;
            }
            if (m_drop) {
                socket->abort();
                return;
            }
            answer(socket, req);
        });
    }
}

void LocalHttpServer::answer(QTcpSocket* socket, const HttpRequestSeen& req)
{
    const auto own = m_hostHandlers.constFind(req.host);
    const HttpReply reply = own != m_hostHandlers.cend() ? (*own)(req) : m_handler(req);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    // A length larger than the body keeps the client waiting: 100 declared for a 5-byte body
    // leaves 95 outstanding.
    if (reply.declaredLength != -2)
        out += "Content-Length: "
               + QByteArray::number(reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size()) + "\r\n";
    out += reply.extraHeaders;
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    switch (reply.after) {
    case HttpReply::After::Close:
        // Unlike `abort()`, this closes only after the written bytes have gone out.
        socket->disconnectFromHost();
        break;
    case HttpReply::After::Stall:
        break;
    case HttpReply::After::Trickle: {
        // The socket owns the timer, so deleting the socket on disconnect also stops the trickle.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        timer->start(reply.trickleMs);
        break;
    }
    case HttpReply::After::Flood: {
        const QByteArray chunk(1 << 20, ' ');
        auto more = [socket, chunk] {
            // Tops up to about 4 MiB unsent and is called again as bytes leave. Without that limit
            // the loop would fill memory and never return to the event loop.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
                socket->write(chunk);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        break;
    }
    }
}

void LocalHttpServer::answerHeld()
{
    m_hold = false;
    // The list is emptied before answering, so no request is answered twice. A client that left
    // while held has a null socket and is skipped.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& h : held)
        if (h.socket)
            answer(h.socket, h.request);
}

bool spinUntil(const std::function<bool()>& done)
{
    // Not a timing assertion: only a guard so a broken test fails instead of hanging.
    QDeadlineTimer guard(60 * 1000);
    while (!done()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // One more pass delivers events that were queued as the condition came true.
    QCoreApplication::processEvents();
    return true;
}

}  // namespace korvane::test
