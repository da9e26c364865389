/*
 * Accepts connections on a free local port and either aborts each one or hands it to serve(),
 * which collects bytes until a request is complete, records it and then replies. The mode, status
 * and body are read when a connection or request arrives, so a test can change them between
 * requests.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>

namespace korvane::test {

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            if (mode == Mode::dropConnection) {
                socket->abort();
                continue;
            }
            serve(socket);
        }
    });
}

QUrl LocalHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    // Shared by all readyRead calls of one connection, because a request may arrive in several
    // pieces.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request r;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without the header the length is 0, and the request is complete once the blank line
        // arrives.
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        if (buffer->size() - (headerEnd + 4) < length)
            return;  // body not complete yet
        r.body = buffer->mid(headerEnd + 4, length);
        buffer->clear();
        requests.append(r);
        if (mode == Mode::silent)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        answer += "Content-Type: application/json\r\n";
        answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        answer += "Connection: close\r\n\r\n";
        answer += body;
        socket->write(answer);
        // Closes only after the pending answer has been written.
        socket->disconnectFromHost();
    });
}

}  // namespace korvane::test
