/*
 * Binds one loopback TCP socket without calling listen(), so the kernel refuses connections to it,
 * and builds URLs on its port.
 */
#include "support/RefusingPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace korvane::test {

QUrl refusingUrl(const QString& path)
{
    // A static local runs this once per process, so later calls reuse the port. sin_port is left
    // 0, which lets bind() pick a free one for getsockname() to read back.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
            return quint16(0);
        return quint16(ntohs(addr.sin_port));  // the socket stays open until the process ends
    }();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

}  // namespace korvane::test
