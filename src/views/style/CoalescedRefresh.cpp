#include "views/style/CoalescedRefresh.h"

#include <QTimer>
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
    if (!m_timer->isActive())
        m_timer->start(m_busy && m_busy() ? m_busyMs : 0);
}

void CoalescedRefresh::flush()
{
    m_timer->stop();
    if (const int parts = std::exchange(m_dirty, 0))
        m_refresh(parts);
}

void CoalescedRefresh::cancel()
{
    m_timer->stop();
    m_dirty = 0;
}

}  // namespace korvane
