#pragma once
// The event loop's longest stall while something runs, for the benches that
// drive widgets: a timer due every `intervalMs` (0: on every turn of the
// loop) notes the widest gap between two of its firings. The gap still open
// when it is read counts too. Main thread only; the loop must turn for it
// to beat.
//
//     bench::StallMeter meter(1, Qt::PreciseTimer);
//     meter.start();
//     ... run the action, turning the event loop ...
//     const double ms = meter.stop();
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace korvane::bench {

class StallMeter {
public:
    explicit StallMeter(int intervalMs, Qt::TimerType type = Qt::CoarseTimer)
    {
        m_beat.setInterval(intervalMs);
        m_beat.setTimerType(type);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { beat(); });
    }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    // Starts (again) from no stall.
    void start()
    {
        m_longest = 0;
        m_at = 0;
        m_clock.start();
        m_last = 0;
        m_beat.start();
    }
    // The longest gap so far, in milliseconds (the gap still open counts).
    double longestMs() const { return double(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6; }
    // When the longest gap closed by a beat began, in milliseconds from the start.
    double at() const { return double(m_at) / 1e6; }
    // Stops beating; the longest gap, in milliseconds (the open one counts).
    double stop()
    {
        beat();
        m_beat.stop();
        return double(m_longest) / 1e6;
    }

private:
    void beat()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_at = m_last;
        }
        m_last = now;
    }

    QTimer m_beat;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0, m_at = 0;
};

}  // namespace korvane::bench
