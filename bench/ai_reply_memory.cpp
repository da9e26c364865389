// The memory an AI answer that never ends costs: a server (a child process,
// so its own buffers are not counted) answers every request with the start
// of a JSON answer and then bytes without end, as fast as they are taken;
// the exchange (HttpClient::send, the one under every AI backend) must stop
// at its cap. Each run asks twice, with a request body (an answer) and
// without (a model list), since Qt starts the two kinds at different moments.
// Prints the peak resident growth over the size before each exchange and
// over the size before the first one (so memory an exchange keeps after it
// ends counts too), beside the cap; the peak is the kernel's high-water mark,
// reset after a first exchange has loaded the net module. The server says how much it sent
// before the client hung up: the cap, plus what the client read ahead, plus
// the kernel's socket buffers (which are not the client's memory).
// Goal: at most the cap (64 MB) plus 16 MB.
// Usage: ai_reply_memory [--runs N]
#include "BenchArgs.h"
#include "Goal.h"
#include "ai/HttpClient.h"

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

namespace {

// "VmRSS" or "VmHWM" of this process, in bytes.
long long statusBytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    }
    return 0;
}

// Resets the high-water mark to the size now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void serveEndlessly(int listener)
{
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"choices\":[";
    const std::string chunk(1 << 20, ' ');
    for (;;) {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0)
            return;
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                break;
            request.append(buf, size_t(n));
        }
        bool open = ::send(c, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        long long sent = 0;
        while (open) {
            const ssize_t n = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            open = n > 0;
            sent += std::max<ssize_t>(0, n);
        }
        // How far the client read ahead of the cap before it hung up.
        std::fprintf(stderr, "  (the server sent %.0f MB before the client hung up)\n", double(sent) / (1024 * 1024));
        ::close(c);
    }
}

// A listening socket on 127.0.0.1 and its port.
std::optional<std::pair<int, int>> listenLocally()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return std::nullopt;
    return std::make_pair(fd, int(ntohs(addr.sin_port)));
}

HttpClient::Response exchange(int port, const QByteArray& verb)
{
    QObject owner;
    std::optional<HttpClient::Response> got;
    HttpClient::Request request(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(port)));
    request.setRawHeader("content-type", "application/json");
    const QByteArray body = verb == "POST" ? QByteArray(R"({"model":"m"})") : QByteArray();
    HttpClient::send(request, verb, body, 600000, &owner, [&](const HttpClient::Response& r) { got = r; });
    while (!got)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *got;
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::BenchArgs args = bench::parseBenchArgs(argc, argv, 3);
    const auto listener = listenLocally();
    if (!listener) {
        std::fprintf(stderr, "ai_reply_memory: can't listen on 127.0.0.1\n");
        return 1;
    }
    const pid_t server = ::fork();
    if (server == 0) {
        serveEndlessly(listener->first);
        _exit(0);
    }
    ::close(listener->first);
    QCoreApplication app(argc, argv);

    const HttpClient::Response warm = exchange(listener->second, "POST");  // loads the net module
    std::printf("answer: %s\n", qPrintable(warm.errorText));
    const auto mb = [](long long bytes) { return double(bytes) / (1024 * 1024); };
    const long long start = statusBytes("VmRSS");
    long long worst = 0;
    for (int i = 0; i < args.runs; ++i) {
        for (const char* verb : {"POST", "GET"}) {
            const long long before = statusBytes("VmRSS");
            resetPeak();
            exchange(listener->second, verb);
            const long long peak = statusBytes("VmHWM");
            std::printf("run %d, %s: resident peak %.1f MB, %.1f MB over the %.1f MB before, %.1f MB over the start\n",
                        i + 1, verb, mb(peak), mb(peak - before), mb(before), mb(peak - start));
            std::fflush(stdout);
            worst = std::max({worst, peak - before, peak - start});
        }
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    const double cap = double(HttpClient::kMaxReplyBytes) / (1024 * 1024);
    const double peakMB = mb(worst);
    std::printf("peak growth for an endless answer (cap %.0f MB): %s\n", cap,
                bench::goalText(peakMB, bench::Goal::AtMost, cap + 16, " MB").c_str());
    return 0;
}
