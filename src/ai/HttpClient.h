#pragma once
// One HTTP exchange on the main thread's shared network manager. Internal to
// the AI backends; every address comes from the caller, so tests point the
// backends at a local server.
#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <functional>

namespace korvane::HttpClient {

struct Response {
    int status = 0;       // HTTP status; 0 when no HTTP answer came at all
    QByteArray body;
    QString errorText;    // the network layer's description when status is 0
};

// Sends the request with an idle time-out; `done` runs once on the main
// thread with the whole body. When `owner` is destroyed first, the exchange
// is aborted and `done` is never called.
void send(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body, int timeoutMs,
          QObject* owner, std::function<void(const Response&)> done);

}  // namespace korvane::HttpClient
