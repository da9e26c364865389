/*
 * Holds a run's step text, counters and stop flag behind one mutex that each method takes for
 * itself, so no method may call another while holding it.
 */
#include "model/photos/PhotoRun.h"

namespace korvane {

QString PhotoRun::phase() const
{
    std::lock_guard hold(m_lock);
    return m_phase;
}

int PhotoRun::done() const
{
    std::lock_guard hold(m_lock);
    return m_done;
}

int PhotoRun::total() const
{
    std::lock_guard hold(m_lock);
    return m_total;
}

bool PhotoRun::cancelled() const
{
    std::lock_guard hold(m_lock);
    return m_cancelled;
}

PhotoRun::Progress PhotoRun::progress() const
{
    std::lock_guard hold(m_lock);
    return {m_phase, m_done, m_total};
}

void PhotoRun::begin(const QString& phase, int total)
{
    // The stop flag is left alone, so a cancel made between two steps still holds in the next.
    std::lock_guard hold(m_lock);
    m_phase = phase;
    m_done = 0;
    m_total = total;
}

void PhotoRun::addDone(int n)
{
    std::lock_guard hold(m_lock);
    m_done += n;
}

void PhotoRun::cancel()
{
    std::lock_guard hold(m_lock);
    m_cancelled = true;
}

}  // namespace korvane
