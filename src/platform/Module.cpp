#include "platform/Module.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace korvane::platform {

namespace {

std::mutex gMutex;
std::unordered_map<std::string, void*> gHandles;
std::unordered_map<std::string, std::function<void()>> gPrepare;

std::string sentence(const char* name, const char* detail)
{
    return std::string("Korvane's ") + name
        + " part could not be loaded, so this can't be done now. Reinstalling Korvane should mend it. ("
        + (detail ? detail : "no detail") + ")";
}

}  // namespace

void beforeModuleLoads(const char* name, std::function<void()> prepare)
{
    std::lock_guard lock(gMutex);
    gPrepare[name] = std::move(prepare);
}

void* moduleSymbol(const char* name, const char* symbol, ModuleBinding binding)
{
    std::lock_guard lock(gMutex);
    void*& handle = gHandles[name];
    if (!handle) {
        // A bare file name: the loader looks in the run path of the program
        // (beside it), never in the working folder.
        const std::string file = std::string("libkorvane_") + name + ".so";
        if (const auto prepare = gPrepare.find(name); prepare != gPrepare.end() && prepare->second)
            std::exchange(prepare->second, {})();
        const int when = binding == ModuleBinding::AsCalled ? RTLD_LAZY : RTLD_NOW;
        handle = dlopen(file.c_str(), when | RTLD_LOCAL);
        if (!handle)
            throw ModuleMissing(sentence(name, dlerror()));
    }
    dlerror();
    void* address = dlsym(handle, symbol);
    if (!address)
        throw ModuleMissing(sentence(name, dlerror()));
    return address;
}

}  // namespace korvane::platform
