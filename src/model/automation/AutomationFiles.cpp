/*
 * Builds the path of a topic's text file and passes the bytes on to the platform's private-file
 * functions, which do the replacing and appending. An empty path means that there is no private
 * folder, and both topic writers then return false without touching the disk.
 */
#include "model/automation/AutomationFiles.h"

#include "model/automation/TestMode.h"
#include "platform/AppPaths.h"
#include "platform/DirReader.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>

namespace korvane::automation {

QString stateFilePath(const QString& topic)
{
    const QString dir = AppPaths::privateTempDir();
    if (dir.isEmpty())
        return {};
    return dir + QStringLiteral("/korvane-") + topic + QStringLiteral(".txt");
}

bool writeStateFile(const QString& topic, const QString& text)
{
    const QString path = stateFilePath(topic);
    return !path.isEmpty() && writeWhole(path, text.toUtf8());
}

bool writeWhole(const QString& absolutePath, const QByteArray& data)
{
    if (absolutePath.isEmpty() || !QDir::isAbsolutePath(absolutePath))
        return false;
    // A link at the final name is refused (never written through, nor
    // silently replaced: the caller named this path).
    const platform::PathStat st = platform::statPath(QFile::encodeName(absolutePath).toStdString());
    // Refused only when the look-up worked and found something other than a regular file; a name
    // not there yet goes on to the writer.
    if (st.ok && !st.regular)
        return false;
    return platform::replacePrivateFile(absolutePath, data);
}

bool appendStateLine(const QString& topic, const QString& line)
{
    const QString path = stateFilePath(topic);
    return !path.isEmpty() && platform::appendPrivateFile(path, (line + QLatin1Char('\n')).toUtf8());
}

std::function<void(const QString& line)> pageCallLog()
{
    if (!TestMode::isOn())
        return {};
    // The mode is tested once, when the log is asked for, and not again for each line.
    return [](const QString& line) { appendStateLine(QStringLiteral("gphotos-rpclog"), line); };
}

}  // namespace korvane::automation
