#include "model/automation/AutomationFiles.h"

#include "model/automation/TestMode.h"
#include "platform/AppPaths.h"
#include "platform/DirReader.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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
    // QSaveFile would write through a link to its target; a link at the
    // final name is refused instead.
    const platform::PathStat st = platform::statPath(QFile::encodeName(absolutePath).toStdString());
    if (st.ok && !st.regular)
        return false;
    QSaveFile file(absolutePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
    return [](const QString& line) { appendStateLine(QStringLiteral("gphotos-rpclog"), line); };
}

}  // namespace korvane::automation
