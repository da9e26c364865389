#include "platform/Module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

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

bool ownLibrariesFirst()
{
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && *preload)
        return false;
    struct stat st {};
    if (::stat("/etc/ld.so.preload", &st) == 0 && st.st_size > 0)
        return false;
    // An allocator the program links (a sanitizer's, say) comes before the C
    // library's for everyone; the window's libraries must not miss it.
    void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!libc)
        return false;
    const bool ownMalloc = dlsym(RTLD_DEFAULT, "malloc") == dlsym(libc, "malloc");
    dlclose(libc);
    return ownMalloc;
}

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
        int mode = RTLD_NOW | RTLD_LOCAL;
        if (binding == ModuleBinding::AsCalled)
            mode = RTLD_LAZY | RTLD_LOCAL | (ownLibrariesFirst() ? RTLD_DEEPBIND : 0);
        handle = dlopen(file.c_str(), mode);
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
