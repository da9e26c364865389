/*
 * Keeps start-up work in a list until a one-way flag is set by release(), which the first paint or
 * a timer brings about.
 */
#include "app/StartupDeferral.h"

#include "platform/StartClock.h"

#include <QTimer>
#include <QWidget>

namespace korvane {

StartupDeferral& StartupDeferral::shared()
{
    static StartupDeferral deferral;
    return deferral;
}

void StartupDeferral::run(std::function<void()> work)
{
    if (m_released)
        work();
    else
        m_held.push_back(std::move(work));
}

void StartupDeferral::release()
{
    if (m_released)
        return;
    // Set before the work runs, so a piece that calls run() itself goes straight through instead
    // of changing the list being walked.
    m_released = true;
    std::vector<std::function<void()>> held;
    held.swap(m_held);
    for (const auto& work : held)
        work();
}

void StartupDeferral::releaseAfterFirstPaint(QWidget& window, int fallbackMs)
{
    if (m_released)
        return;
    auto* wait = new platform::AfterFirstPaint(
        [this](platform::AfterFirstPaint& self) {
            release();
            self.deleteLater();
        },
        &window);
    window.installEventFilter(wait);
    // With `wait` as context, the timer does nothing once that object is gone.
    QTimer::singleShot(fallbackMs, wait, [this, wait] {
        release();
        wait->deleteLater();
    });
}

}  // namespace korvane
