// The light side of the HTTP exchange: the request description, and the
// forwarding to the net module (ai/net), loaded on the first exchange.
#include "ai/HttpClient.h"

#include "ai/NetModule.h"
#include "platform/Module.h"

#include <QPointer>
#include <QTimer>

namespace korvane {

namespace net {

const NetTable* netModule(QString* missing)
{
    std::string why;
    const NetTable* table = platform::moduleTableIfLoads<NetTable>("net", &why);
    if (!table && missing)
        *missing = QString::fromStdString(why);
    return table;
}

}  // namespace net

namespace HttpClient {

void Request::setRawHeader(const QByteArray& name, const QByteArray& value)
{
    rawHeaders.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    rawHeaders.append({name, value});
}

void send(const Request& request, const QByteArray& verb, const QByteArray& body, int timeoutMs, QObject* owner,
          std::function<void(const Response&)> done)
{
    QString missing;
    const net::NetTable* table = net::netModule(&missing);
    if (table) {
        table->httpSend(request, verb, body, timeoutMs, owner, std::move(done));
        return;
    }
    // As a failed connection: from the event loop, never while the caller is still sending.
    QTimer::singleShot(0, owner, [done = std::move(done), missing] {
        Response r;
        r.errorText = missing;
        done(r);
    });
}

}  // namespace HttpClient

}  // namespace korvane
