#pragma once
// Start-up work that the window's first paint shouldn't share the machine
// with. Looking for the command-line AI tool starts a login shell, which
// runs the person's profile scripts (and the programs they start) while the
// window is being made: on a busy machine they take the processor from the
// first paint (about 2.5 ms with six of eight cores busy; nothing measurable
// on an idle one), and a heavy profile takes far more. Such work is held
// until the main window has painted once, then runs in the order it came, on
// the main thread; what comes later runs at once. A run that shows no window
// releases it when it starts.
//
// Threads: main thread only.
#include <functional>
#include <vector>

class QWidget;

namespace korvane {

class StartupDeferral {
public:
    // The application's own.
    static StartupDeferral& shared();

    // Holds `work` until release(), or runs it now when that has happened.
    void run(std::function<void()> work);
    // Runs what is held, in order; anything run later runs at once. Only
    // the first call counts.
    void release();

    // Releases after `window`'s first paint has been drawn and shown (from a
    // queued call, so after the whole paint), or after `fallbackMs` if the
    // window hasn't painted by then (shown minimized, say). If the window
    // goes first, the application is ending: the work stays held.
    void releaseAfterFirstPaint(QWidget& window, int fallbackMs = kFallbackMs);

    static constexpr int kFallbackMs = 3000;

private:
    std::vector<std::function<void()>> m_held;
    bool m_released = false;
};

}  // namespace korvane
