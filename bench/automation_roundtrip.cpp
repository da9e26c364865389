// Times automation commands from send to reply on a running Korvane's
// channel (started by bench/automation-roundtrip.sh): 200 calls each of a few
// commands, with a Peer.Ping to the same connection as the floor the bus
// itself costs. Prints the median and p95 of each in milliseconds.
// Usage: automation_roundtrip BUS_ADDRESS HOVER_PATH [CALLS]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const char* const kName = "org.korvane.Korvane.Automation";
const char* const kPath = "/org/korvane/Korvane/Automation";

struct Timing {
    double median = 0;
    double p95 = 0;
};

// `calls` timed round trips after five untimed ones; nullopt-like (negative
// median) when a reply is an error.
Timing timeCalls(QDBusConnection& bus, const QString& iface, const QString& member, const QVariantList& args,
                 int calls, QString* error)
{
    std::vector<double> ms;
    for (int i = 0; i < calls + 5; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kName), QLatin1String(kPath), iface, member);
        call.setArguments(args);
        QElapsedTimer timer;
        timer.start();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
            return {-1, -1};
        }
        if (i >= 5)
            ms.push_back(elapsed);
    }
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    const size_t p95 = size_t(std::ceil(0.95 * double(n))) - 1;
    return {median, ms[std::min(p95, n - 1)]};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: automation_roundtrip BUS_ADDRESS HOVER_PATH [CALLS]\n");
        return 2;
    }
    const int calls = args.size() > 3 ? std::max(1, args.at(3).toInt()) : 200;
    QDBusConnection bus = QDBusConnection::connectToBus(args.at(1), QStringLiteral("korvane-bench"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString test = QStringLiteral("com.korvane.test");
    const struct {
        QString label;
        QString iface, member;
        QVariantList arguments;
    } rows[] = {
        {QStringLiteral("Peer.Ping (floor)"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"), {}},
        {QStringLiteral("dump-state"), test, QStringLiteral("do"), {QStringLiteral("dump-state")}},
        {QStringLiteral("dump-cloud"), test, QStringLiteral("do"), {QStringLiteral("dump-cloud")}},
        {QStringLiteral("hover <path>"), test, QStringLiteral("do"), {QStringLiteral("hover ") + args.at(2)}},
        {QStringLiteral("tab big"), test, QStringLiteral("do"), {QStringLiteral("tab big")}},
    };
    std::printf("%-20s %10s %10s   (%d calls each, ms from send to reply)\n", "command", "median", "p95", calls);
    int status = 0;
    for (const auto& row : rows) {
        QString error;
        const Timing t = timeCalls(bus, row.iface, row.member, row.arguments, calls, &error);
        if (t.median < 0) {
            std::printf("%-20s failed: %s\n", qPrintable(row.label), qPrintable(error));
            status = 1;
            continue;
        }
        std::printf("%-20s %10.3f %10.3f\n", qPrintable(row.label), t.median, t.p95);
    }
    return status;
}
