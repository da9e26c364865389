#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: records each request
// (method, path, headers, body) and answers with the configured status and
// body, stays silent (for time-outs) or drops the connection at once.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QUrl>

namespace korvane::test {

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Mode { answer, silent, dropConnection };

    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };

    LocalHttpServer();

    QUrl url() const;  // http://127.0.0.1:<port>

    Mode mode = Mode::answer;
    int status = 200;
    QByteArray body;
    QList<Request> requests;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
};

}  // namespace korvane::test
