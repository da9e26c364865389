// The floor for the window's start (bench/window-start.sh): a Qt Widgets
// program that shows one empty window and exits once it has painted,
// printing the same line korvane prints with KORVANE_MARK_FIRST_PAINT=1:
//   korvane: first paint 61.0 ms after start (boot clock 123456789 ns)
// measured the same way (an event filter on the window, the line printed by
// a queued call after the whole first paint). Links Qt Widgets only.
// With --stay it keeps the window open after the line (to count what it has
// loaded).
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {
long long bootClockNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Since the kernel started the process (field 22 of /proc/self/stat, in clock ticks).
double millisecondsSinceProcessStart()
{
    FILE* f = std::fopen("/proc/self/stat", "re");
    if (!f)
        return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* p = read ? std::strrchr(line, ')') : nullptr;
    if (!p)
        return -1;
    int field = 2;
    for (++p; *p && field < 22; ++p)
        if (*p == ' ')
            ++field;
    unsigned long long start = 0;
    if (field != 22 || std::sscanf(p, "%llu", &start) != 1)
        return -1;
    return double(bootClockNanoseconds()) / 1e6 - double(start) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

class FirstPaint : public QObject {
public:
    explicit FirstPaint(bool stay) : m_stay(stay) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::fprintf(stderr, "korvane: first paint %.1f ms after start (boot clock %lld ns)\n",
                                 millisecondsSinceProcessStart(), bootClockNanoseconds());
                    std::fflush(stderr);
                    if (!m_stay)
                        QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_stay;
    bool m_seen = false;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt window start"));
    window.resize(960, 640);
    FirstPaint mark(QCoreApplication::arguments().contains(QStringLiteral("--stay")));
    window.installEventFilter(&mark);
    window.show();
    return app.exec();
}
