/*
 * Gives each test its own temporary folder with the home and XDG variables pointed into it, and
 * has helpers that make folders and files. The listener creates the area when a test starts and
 * deletes it when the test ends; in between g_area holds it and makeTempDir() builds on it.
 * Outside a test g_area is null and new folders land directly in the run folder. The variables
 * belong to the whole process and keep naming the removed folder until the next test starts.
 */
#include "TestEnv.h"

#include "platform/Trash.h"
#include "platform/TrashRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace korvane::test {

namespace {
std::unique_ptr<QTemporaryDir> g_area;

QString area()
{
    return g_area ? g_area->path() : runFolder();
}

class FreshHomeListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        g_area = std::make_unique<QTemporaryDir>(runFolder() + QStringLiteral("/korvane-test-XXXXXX"));
        const QString root = g_area->path();
        const QString h = root + QStringLiteral("/home");
        QDir().mkpath(h);
        const struct {
            const char* name;
            const char* sub;
        } vars[] = {{"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
                    {"XDG_CACHE_HOME", "/.cache"}, {"XDG_STATE_HOME", "/.local/state"}};
        qputenv("HOME", h.toUtf8());
        for (const auto& v : vars) {
            QDir().mkpath(h + QLatin1String(v.sub));
            qputenv(v.name, (h + QLatin1String(v.sub)).toUtf8());
        }
        const QString runtime = root + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        // The XDG rules want the runtime folder open to its owner alone (mode 0700), while
        // mkpath() leaves the mode to the umask.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Has to come before reset(), which destroys the QTemporaryDir and with it the path.
        if (g_area)
            removeTestFolder(g_area->path());
        g_area.reset();
    }
};
}  // namespace

::testing::TestEventListener* makeFreshHomeListener()
{
    // GoogleTest's listener list owns and deletes what is appended to it.
    return new FreshHomeListener();
}

void removeTestFolder(const QString& path)
{
    // Tests leave folders without rights for their owner and trees deeper
    // than a path can name, which QDir can't remove; the tools can. A file
    // system a failed test left mounted inside is never entered.
    QProcess quiet;
    quiet.setStandardOutputFile(QProcess::nullDevice());
    quiet.setStandardErrorFile(QProcess::nullDevice());
    quiet.start(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), QStringLiteral("--"), path});
    // -1 waits without a limit. With the default of 30 seconds chmod could still be at work on a
    // large tree, and a QProcess that is still running refuses the second start().
    quiet.waitForFinished(-1);
    quiet.start(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--one-file-system"), QStringLiteral("--"), path});
    quiet.waitForFinished(-1);
}

QString runFolder()
{
    const QString folder = qEnvironmentVariable("KORVANE_TEST_RUN_FOLDER");
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString home()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}

QString makeTempDir(const QString& hint)
{
    static int counter = 0;
    // The counter is shared by all hints and never goes back, so asking twice for "bus" can give
    // bus-1 and then bus-2, never the same folder.
    const QString path = area() + QStringLiteral("/%1-%2").arg(hint).arg(++counter);
    QDir().mkpath(path);
    return path;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
}

void writeFileOfSize(const QString& path, qint64 size)
{
    QByteArray chunk(64 * 1024, 'k');
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    qint64 left = size;
    while (left > 0) {
        // A size of 150,000 goes out as 65,536, 65,536 and 18,928 bytes; zero leaves an empty
        // file.
        const qint64 n = std::min<qint64>(left, chunk.size());
        f.write(chunk.constData(), n);
        left -= n;
    }
}

bool runningAsRoot()
{
    return geteuid() == 0;
}

TrashPaths homeTrash()
{
    const QString b = platform::homeTrashDir();
    return {b, b + QStringLiteral("/files"), b + QStringLiteral("/info")};
}

QString recordFile(const TrashPaths& trash, const QString& name)
{
    return platform::trashRecordFile(trash.base, name);
}

}  // namespace korvane::test
