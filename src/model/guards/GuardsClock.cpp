/*
 * Gives the time from a replaceable function, or from the system clock in UTC when none is set.
 */
#include "model/guards/GuardsClock.h"

#include <QMutex>

namespace korvane::GuardsClock {

namespace {
QMutex g_clockLock;
std::function<QDateTime()> g_clock;
}  // namespace

QDateTime now()
{
    // The lock is held while a test clock runs, so that function must not call now() or
    // setForTesting() itself: it would deadlock.
    QMutexLocker lock(&g_clockLock);
    return g_clock ? g_clock() : QDateTime::currentDateTimeUtc();
}

void setForTesting(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&g_clockLock);
    g_clock = std::move(clock);
}

}  // namespace korvane::GuardsClock
