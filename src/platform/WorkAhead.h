#pragma once
// Work started ahead on a thread of its own, so it is done by the time its
// result is needed, and waited for when this goes. When no thread can be
// made the work is skipped: it only ever saves time later.
//
// Threads: made and destroyed on one thread; the work runs on its own.
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace korvane::platform {

class WorkAhead {
public:
    explicit WorkAhead(std::function<void()> work)
    {
        try {
            m_thread = std::thread(std::move(work));
        } catch (const std::system_error&) {
            // No thread to spare: what it would have readied is made when used.
        }
    }
    ~WorkAhead()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

private:
    std::thread m_thread;
};

}  // namespace korvane::platform
