#include "platform/LoopbackHost.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace korvane::platform {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // inet_pton reads up to the first NUL; a host hiding one is no address.
    if (host.contains(QChar(0)))
        return false;
    QString text = host;
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    if (text.contains(QLatin1Char(':'))) {
        // A zone names the interface the address is on; the address decides.
        const qsizetype zone = text.indexOf(QLatin1Char('%'));
        if (zone >= 0)
            text.truncate(zone);
        in6_addr a6{};
        if (inet_pton(AF_INET6, text.toLatin1().constData(), &a6) != 1)
            return false;
        if (IN6_IS_ADDR_LOOPBACK(&a6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
    }
    if (!text.startsWith(QLatin1String("127.")))
        return false;
    // toLatin1 turns a non-Latin-1 character into '?', which inet_pton refuses.
    in_addr a4{};
    return inet_pton(AF_INET, text.toLatin1().constData(), &a4) == 1;
}

}  // namespace korvane::platform
