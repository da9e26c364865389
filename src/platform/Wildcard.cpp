#include "platform/Wildcard.h"

#include <fnmatch.h>

namespace korvane::platform {

bool wildcardMatch(const QString& pattern, const QString& name)
{
    return fnmatch(pattern.toUtf8().constData(), name.toUtf8().constData(), 0) == 0;
}

bool wildcardMatchBytes(const char* pattern, const char* text, bool ignoreCase)
{
    return fnmatch(pattern, text, ignoreCase ? FNM_CASEFOLD : 0) == 0;
}

}  // namespace korvane::platform
