#include "platform/Module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// The module's file beside the program when it is there but this account
// may not open it (the file or a folder on the way is closed to it); empty
// otherwise. The loader reports such a file as missing from its search path.
std::string closedModuleFile(const std::string& file)
{
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    const std::string program(exe, size_t(n));
    const std::string path = program.substr(0, program.rfind('/') + 1) + file;
    if (::access(path.c_str(), R_OK) == 0 || errno != EACCES)
        return {};
    return path;
}

std::string sentence(const char* name, const char* detail)
{
    const std::string closed = closedModuleFile(std::string("libkorvane_") + name + ".so");
    if (!closed.empty())
        return std::string("Korvane's ") + name + " part could not be loaded, so this can't be done now: this account"
            + " is not allowed to open " + closed + " (Permission denied).";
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
