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

// The largest answer read. A real answer is far smaller (a 3.6 MB answer
// of 40,000 items is about the most an advisor batch asks for); 64 MB leaves
// room for many times that while keeping a server that never stops sending
// from growing the process without bound.
constexpr qint64 kMaxReplyBytes = 64LL * 1024 * 1024;

// Sends the request; `timeoutMs` bounds both a silence and the whole
// exchange, so a server that trickles bytes can't hold it open. `done` runs
// once on the main thread with the whole body; a time-out, an answer cut off
// after its headers or one larger than kMaxReplyBytes comes as status 0 with
// a sentence saying so. When `owner` is destroyed first, the exchange is
// aborted and `done` is never called.
void send(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body, int timeoutMs,
          QObject* owner, std::function<void(const Response&)> done);

}  // namespace korvane::HttpClient
