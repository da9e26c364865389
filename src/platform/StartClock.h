#pragma once
// How long the process has been running, for the window's start measurement
// (the first-paint line of app/FirstPaintMark.h and bench/window-start.sh,
// whose minimal window includes this header without linking Korvane, so it
// is measured exactly the same way), and the wait for a window's first paint
// it is printed after.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace korvane::platform {

// The boot clock (CLOCK_BOOTTIME) in nanoseconds: the clock the kernel
// counts a process's start time in, so a launcher can read it just before
// exec and subtract.
inline int64_t bootClockNanoseconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Milliseconds since the kernel started this process, from its start time in
// /proc/self/stat (a clock tick's resolution, 10 ms on Debian); -1 when the
// system doesn't say.
inline double millisecondsSinceProcessStart()
{
    FILE* f = std::fopen("/proc/self/stat", "re");
    if (!f)
        return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read)
        return -1;
    // The command name (field 2) may hold spaces and parentheses: the fields
    // after it start behind its last ')'. The start time is field 22.
    const char* p = std::strrchr(line, ')');
    if (!p)
        return -1;
    int field = 2;
    for (++p; *p && field < 22; ++p) {
        if (*p == ' ')
            ++field;
    }
    unsigned long long start = 0;
    if (field != 22 || std::sscanf(p, "%llu", &start) != 1)
        return -1;
    return double(bootClockNanoseconds()) / 1e6 - double(start) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

// Waits for a window's first paint event, then runs `after` from a queued
// call, so after the whole paint (the children and the flush to the display),
// not at its start. Install it as the window's event filter. Of several
// installed on one window, the one installed last sees the paint first and
// runs first.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(std::function<void(AfterFirstPaint&)> after, QObject* parent = nullptr)
        : QObject(parent), m_after(std::move(after))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_after)
                        m_after(*this);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(AfterFirstPaint&)> m_after;
    bool m_seen = false;
};

// After a window's first paint, prints one line to standard error,
// "korvane: first paint N ms after start (boot clock N ns)", then runs
// `after`.
class FirstPaintLine : public AfterFirstPaint {
public:
    explicit FirstPaintLine(std::function<void(FirstPaintLine&)> after, QObject* parent = nullptr)
        : AfterFirstPaint(
              [after = std::move(after)](AfterFirstPaint& self) {
                  std::fprintf(stderr, "korvane: first paint %.1f ms after start (boot clock %lld ns)\n",
                               millisecondsSinceProcessStart(), static_cast<long long>(bootClockNanoseconds()));
                  std::fflush(stderr);
                  if (after)
                      after(static_cast<FirstPaintLine&>(self));
              },
              parent)
    {
    }
};

}  // namespace korvane::platform
