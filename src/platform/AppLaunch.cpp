/*
 * Turns an entry's argument list into a detached start, the first item as the program and the rest
 * as its arguments.
 */
#include "platform/AppLaunch.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QProcess>

namespace korvane::platform {

bool launchDesktopEntry(const DesktopEntry& entry)
{
    if (entry.execArgs.isEmpty() || entry.execArgs.first().isEmpty())
        return false;
    return QProcess::startDetached(entry.execArgs.first(), entry.execArgs.mid(1), AppPaths::home());
}

}  // namespace korvane::platform
