#pragma once
// The table of the net module (libkorvane_net.so: Qt Network), which the
// light ai/HttpClient.cpp and the feedback sender forward to. Both sides
// include this header; only the module includes Qt Network's.
// Loaded on the first network use (platform/Module.h), so the window and the
// background runs start without Qt Network and the libraries it brings.
#include "ai/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace korvane::net {

// How a plain POST ended, as the feedback sender reads it.
struct PostReply {
    bool hasStatus = false;  // an HTTP status came
    int status = 0;
    bool failed = false;     // the network layer reported an error (an HTTP error status counts)
    bool timedOut = false;   // cancelled by the transfer time-out, or timed out
    QString errorString;     // the network layer's description
    QByteArray body;
};

struct NetTable {
    void (*httpSend)(const HttpClient::Request& request, const QByteArray& verb, const QByteArray& body,
                     int timeoutMs, QObject* owner, std::function<void(const HttpClient::Response&)> done);
    // A POST with no credentials of any kind (no cookies, no cached logins)
    // on a manager of its own, which goes with the answer; `done` runs once
    // on the main thread.
    void (*postWithoutCredentials)(const QUrl& url, const QByteArray& contentType, const QByteArray& body,
                                   int timeoutMs, std::function<void(const PostReply&)> done);
    // The name of a QNetworkReply::NetworkError value; null when it has none.
    const char* (*networkErrorName)(int error);
};

// The module's table, or null when it can't be loaded; `missing`, when
// given, then receives the sentence why.
const NetTable* netModule(QString* missing = nullptr);

}  // namespace korvane::net
