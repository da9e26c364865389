#include "platform/Module.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace korvane::platform {

namespace {

std::mutex gMutex;
std::unordered_map<std::string, void*> gHandles;

std::string sentence(const char* name, const char* detail)
{
    return std::string("Korvane's ") + name
        + " part could not be loaded, so this can't be done now. Reinstalling Korvane should mend it. ("
        + (detail ? detail : "no detail") + ")";
}

}  // namespace

void* moduleSymbol(const char* name, const char* symbol)
{
    std::lock_guard lock(gMutex);
    void*& handle = gHandles[name];
    if (!handle) {
        // A bare file name: the loader looks in the run path of the program
        // (beside it), never in the working folder.
        const std::string file = std::string("libkorvane_") + name + ".so";
        handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
