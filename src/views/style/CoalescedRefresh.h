#pragma once
// Gathers a view's change requests into one refresh: on the next event-loop
// turn, or, while `busy` says a long run is going (one change per item of
// a clean, a move or a merge), at most once every `busyMs` since the last
// refresh (longer when a refresh takes long: four times what the last one
// took), so the run's progress reaches the view in batches. Each request names the parts it dirties (a
// bit mask of the view's own); the refresh is handed all of them at once.
// Main thread only.
#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QTimer;

namespace korvane {

class CoalescedRefresh : public QObject {
public:
    CoalescedRefresh(QObject* owner, std::function<void(int parts)> refresh, std::function<bool()> busy = {},
                     int busyMs = 100);
    void request(int parts = 1);
    // Refreshes what is pending now (nothing when nothing is).
    void flush();
    // Drops what is pending (the view refreshed itself whole).
    void cancel();
    bool pending() const { return m_dirty != 0; }

private:
    std::function<void(int)> m_refresh;
    std::function<bool()> m_busy;
    int m_busyMs;
    int m_dirty = 0;
    qint64 m_lastMs = 0;  // what the last refresh took
    QElapsedTimer m_sinceLast;  // since the last refresh
    QTimer* m_timer;
};

}  // namespace korvane
