#include "views/style/CoalescedRefresh.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace korvane {

CoalescedRefresh::CoalescedRefresh(QObject* owner, std::function<void(int)> refresh, std::function<bool()> busy,
                                   int busyMs)
    : QObject(owner), m_refresh(std::move(refresh)), m_busy(std::move(busy)), m_busyMs(busyMs), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { flush(); });
}

void CoalescedRefresh::request(int parts)
{
    m_dirty |= parts;
    if (m_timer->isActive())
        return;
    // While busy, a refresh takes at most a fifth of the main thread, however
    // long it takes: the run itself goes on at its own pace. The wait counts
    // from the last refresh, so the first change of a run (its start) is
    // shown at once.
    int wait = 0;
    if (m_busy && m_busy()) {
        const qint64 busyWait = std::max<qint64>(m_busyMs, 4 * m_lastMs);
        const qint64 since = m_sinceLast.isValid() ? m_sinceLast.elapsed() : busyWait;
        wait = int(std::max<qint64>(0, busyWait - since));
    }
    m_timer->start(wait);
}

void CoalescedRefresh::flush()
{
    m_timer->stop();
    if (const int parts = std::exchange(m_dirty, 0)) {
        QElapsedTimer took;
        took.start();
        m_refresh(parts);
        m_lastMs = took.elapsed();
        m_sinceLast.start();
    }
}

void CoalescedRefresh::cancel()
{
    m_timer->stop();
    m_dirty = 0;
}

}  // namespace korvane
