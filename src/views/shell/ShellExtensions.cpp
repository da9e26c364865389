/*
 * Keeps one shared set of slots, created empty on first use.
 */
#include "views/shell/ShellExtensions.h"

namespace korvane {

ShellExtensions& ShellExtensions::installed()
{
    static ShellExtensions extensions;
    return extensions;
}

}  // namespace korvane
