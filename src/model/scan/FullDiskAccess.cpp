/*
 * Answers from a replaceable function guarded by one mutex, or true when none is set.
 */
#include "model/scan/FullDiskAccess.h"

#include <mutex>

namespace korvane::FullDiskAccess {

namespace {
std::mutex g_lock;
std::function<bool()> g_probe;
}  // namespace

bool probe()
{
    std::function<bool()> injected;
    {
        // Only the copy needs the lock; the call runs outside it, so a probe may call
        // setProbeForTesting without deadlock.
        std::lock_guard guard(g_lock);
        injected = g_probe;
    }
    return injected ? injected() : true;
}

void showInList()
{
}

void openSettings()
{
    showInList();
}

void setProbeForTesting(std::function<bool()> probe)
{
    std::lock_guard guard(g_lock);
    g_probe = std::move(probe);
}

}  // namespace korvane::FullDiskAccess
