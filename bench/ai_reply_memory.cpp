// The memory an AI answer that never ends costs: a server (a child process,
// so its own buffers are not counted) answers every request with the start
// of a JSON answer and then bytes without end, as fast as they are taken;
// the exchange (HttpClient::send, the one under every AI backend) must stop
// at its cap. Each run asks with a request body (an answer), without (a
// model list), since Qt starts the two kinds at different moments, and both
// at once, as the advisor and the overview ask: answers read at once share
// the cap. The figures are the whole process's (its resident size); the
// whole report run is measured by ai-report-memory.sh.
// Prints the peak resident growth over the size before each exchange and
// over the size before the first one (so memory an exchange keeps after it
// ends counts too), beside the cap; the peak is the kernel's high-water mark,
// reset after a first exchange has loaded the net module. The server says how much it sent
// before the client hung up: the cap, plus what the client read ahead, plus
// the kernel's socket buffers (which are not the client's memory).
// Goal: at most the cap (64 MB) plus 16 MB.
// Usage: ai_reply_memory [--runs N]
//        ai_reply_memory --serve [endless|answer]   (the server alone: prints its port)
#include "BenchArgs.h"
#include "Goal.h"
#include "ai/HttpClient.h"

#include <QByteArrayList>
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

// What the server answers: bytes without end, or a short whole answer (for
// the report run's baseline in ai-report-memory.sh).
enum class Serving { Endless, Answer };

void serveOne(int c, Serving serving)
{
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0)
            break;
        request.append(buf, size_t(n));
    }
    if (serving == Serving::Answer) {
        const std::string body = R"({"choices":[{"index":0,"message":{"role":"assistant","content":"{}"},)"
                                 R"("finish_reason":"stop"}]})";
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        return;
    }
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"choices\":[";
    const std::string chunk(1 << 20, ' ');
    bool open = ::send(c, head.data(), head.size(), MSG_NOSIGNAL) > 0;
    long long sent = 0;
    while (open) {
        const ssize_t n = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        open = n > 0;
        sent += std::max<ssize_t>(0, n);
    }
    // How far the client read ahead of the cap before it hung up.
    std::fprintf(stderr, "  (the server sent %.0f MB before the client hung up)\n", double(sent) / (1024 * 1024));
}

// Serves every connection in a process of its own, so that answers asked
// at once are sent at once.
void serveEndlessly(int listener, Serving serving = Serving::Endless)
{
    ::signal(SIGCHLD, SIG_IGN);  // the children are reaped by the kernel
    for (;;) {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0)
            return;
        if (::fork() == 0) {
            ::close(listener);
            serveOne(c, serving);
            ::close(c);
            _exit(0);
        }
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

// Exchanges with the server, all at once (the advisor and the overview ask
// side by side); returns when every one has ended.
void exchange(int port, const QList<QByteArray>& verbs)
{
    QObject owner;
    int ended = 0;
    for (const QByteArray& verb : verbs) {
        HttpClient::Request request(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(port)));
        request.setRawHeader("content-type", "application/json");
        const QByteArray body = verb == "POST" ? QByteArray(R"({"model":"m"})") : QByteArray();
        HttpClient::send(request, verb, body, 600000, &owner, [&](const HttpClient::Response& r) {
            ++ended;
            if (verbs.size() == 1)
                std::printf("answer: %s\n", qPrintable(r.errorText));
        });
    }
    while (ended < verbs.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::BenchArgs args = bench::parseBenchArgs(argc, argv, 3, {"--serve"});
    const auto listener = listenLocally();
    if (!listener) {
        std::fprintf(stderr, "ai_reply_memory: can't listen on 127.0.0.1\n");
        return 1;
    }
    if (args.has("--serve")) {
        // A server only, for a whole report run (ai-report-memory.sh): its
        // port on the first line, then it serves until it is ended.
        const bool answer = args.path && std::strcmp(args.path, "answer") == 0;
        std::printf("%d\n", listener->second);
        std::fflush(stdout);
        serveEndlessly(listener->first, answer ? Serving::Answer : Serving::Endless);
        return 0;
    }
    const pid_t server = ::fork();
    if (server == 0) {
        serveEndlessly(listener->first);
        _exit(0);
    }
    ::close(listener->first);
    QCoreApplication app(argc, argv);

    exchange(listener->second, {"POST"});  // loads the net module
    const auto mb = [](long long bytes) { return double(bytes) / (1024 * 1024); };
    const long long start = statusBytes("VmRSS");
    long long worst = 0;
    const QList<QList<QByteArray>> rounds{{"POST"}, {"GET"}, {"POST", "GET"}};
    for (int i = 0; i < args.runs; ++i) {
        for (const QList<QByteArray>& verbs : rounds) {
            const long long before = statusBytes("VmRSS");
            resetPeak();
            exchange(listener->second, verbs);
            const long long peak = statusBytes("VmHWM");
            const QByteArray label = verbs.join(" and ") + (verbs.size() > 1 ? " at once" : "");
            std::printf("run %d, %s: resident peak %.1f MB, %.1f MB over the %.1f MB before, %.1f MB over the start\n",
                        i + 1, label.constData(), mb(peak), mb(peak - before), mb(before), mb(peak - start));
            std::fflush(stdout);
            worst = std::max({worst, peak - before, peak - start});
        }
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    const double cap = double(HttpClient::kMaxReplyBytes) / (1024 * 1024);
    const double peakMB = mb(worst);
    std::printf("peak growth of the whole process for endless answers, one or two at once (cap %.0f MB): %s\n", cap,
                bench::goalText(peakMB, bench::Goal::AtMost, cap + 16, " MB").c_str());
    return 0;
}
