/*
 * Asks the platform for the executable's path on first use and falls back to Qt's answer when that
 * is empty.
 */
#include "model/scan/RunningApp.h"

#include "platform/ProcessInfo.h"

#include <QCoreApplication>

namespace korvane::RunningApp {

QString realPath()
{
    static const QString path = [] {
        const QString exe = platform::executablePath();
        return exe.isEmpty() ? QCoreApplication::applicationFilePath() : exe;
    }();
    return path;
}

}  // namespace korvane::RunningApp
