#include "platform/FontSetupAhead.h"

#include <dlfcn.h>

namespace korvane::platform {

namespace {
void readFontConfiguration()
{
    // Loaded by name, not linked: the background runs, which share this
    // program, draw no text and must not load it. The window's library
    // brings the same library, so this handle is never the last one. Its
    // calls are bound as it loads: binding them one by one during the setup
    // made the loader's work on the window's thread (the platform plugin)
    // and this thread's wait on each other (about 2 ms later first paint).
    void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    using Init = int (*)();
    if (auto init = reinterpret_cast<Init>(dlsym(library, "FcInit")))
        init();
}
}  // namespace

FontSetupAhead::FontSetupAhead() : m_work(readFontConfiguration) {}

}  // namespace korvane::platform
