#include "platform/ToolRunner.h"

#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace korvane::platform {

ToolRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    ToolRun out;
    QProcess proc;
    proc.setProgram(program);
    proc.setArguments(arguments);
    proc.setProcessEnvironment(environment);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    proc.start();
    if (!proc.waitForStarted(-1)) {
        out.missing = !QFileInfo::exists(program);
        out.startError = proc.errorString();
        return out;
    }
    out.started = true;
    // The process's error output is drained while waiting, so a chatty
    // tool never blocks on a full pipe.
    proc.waitForFinished(-1);
    out.standardError = proc.readAllStandardError();
    if (proc.exitStatus() == QProcess::CrashExit)
        out.exitStatus = 128 + proc.exitCode();  // the shell's convention: 128 + signal
    else
        out.exitStatus = proc.exitCode();
    return out;
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && access(QFile::encodeName(path).constData(), X_OK) == 0;
}

}  // namespace korvane::platform
