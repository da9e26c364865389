// fontconfig's two calls behind a font's rendering settings, defined by the
// window's library itself: the Qt libraries it brings look their calls up
// in it before fontconfig (fontconfig isn't among the program's own
// libraries, and this library comes first among those it brings), so Qt's
// calls come here and go to the memo of platform/FontMatchesAhead.h, which
// hands everything it hasn't worked on ahead to fontconfig's own functions.
// Built into the window's library only: the background runs draw nothing.
#include "platform/FontMatchesAhead.h"

#include <dlfcn.h>

namespace {
// fontconfig's own function, for when the memo can't be had (a fontconfig
// without one of the calls it needs): looked up in fontconfig's library,
// never by name in the process, which would find the route again.
template <class F>
F own(const char* name)
{
    void* library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind)
{
    if (auto* memo = korvane::platform::sharedFontMatches())
        return memo->substitute(config, p, kind);
    static const auto substitute = own<FcBool (*)(FcConfig*, FcPattern*, FcMatchKind)>("FcConfigSubstitute");
    return substitute ? substitute(config, p, kind) : FcFalse;
}

__attribute__((visibility("default"))) FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result)
{
    if (auto* memo = korvane::platform::sharedFontMatches())
        return memo->match(config, p, result);
    static const auto match = own<FcPattern* (*)(FcConfig*, FcPattern*, FcResult*)>("FcFontMatch");
    if (match)
        return match(config, p, result);
    if (result)
        *result = FcResultNoMatch;
    return nullptr;
}

}  // extern "C"
