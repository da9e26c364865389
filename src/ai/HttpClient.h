#pragma once
// One HTTP exchange on the main thread's shared network manager. Internal to
// the AI backends; every address comes from the caller, so tests point the
// backends at a local server. The sending lives in the net module
// (ai/net, libkorvane_net.so with Qt Network), loaded on the first exchange.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

namespace korvane::HttpClient {

// What is sent: the address and the raw headers, in order.
struct Request {
    Request() = default;
    explicit Request(const QUrl& u) : url(u) {}
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> rawHeaders;
    // Sets a header, replacing one of the same name (any case).
    void setRawHeader(const QByteArray& name, const QByteArray& value);
};

struct Response {
    int status = 0;       // HTTP status; 0 when no HTTP answer came at all
    QByteArray body;
    QString errorText;    // the network layer's description when status is 0
    bool tooLarge = false;  // status 0: an answer came but was past kMaxReplyBytes
    // Status 0: the service answered (its headers came) but the answer did
    // not come whole or in time; `errorText` says which, and the service
    // was reached.
    bool answerBegan = false;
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
// aborted and `done` is never called. When the net module can't be loaded,
// `done` comes (from the event loop) as status 0 with the sentence that says so.
void send(const Request& request, const QByteArray& verb, const QByteArray& body, int timeoutMs,
          QObject* owner, std::function<void(const Response&)> done);

}  // namespace korvane::HttpClient
