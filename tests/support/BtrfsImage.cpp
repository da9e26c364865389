#include "BtrfsImage.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <sys/mount.h>

namespace korvane::test {

namespace {
bool run(const QString& program, const QStringList& args, QString* err)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *err = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}
}  // namespace

BtrfsImage::BtrfsImage()
{
    if (!runningAsRoot()) {
        m_why = QStringLiteral("needs root to loop-mount a btrfs image");
        return;
    }
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs"));
    if (mkfs.isEmpty()) {
        m_why = QStringLiteral("btrfs-progs is not installed");
        return;
    }
    const QString dir = makeTempDir(QStringLiteral("btrfs"));
    m_image = dir + QStringLiteral("/image");
    m_mount = dir + QStringLiteral("/mnt");
    QFile img(m_image);
    if (!img.open(QIODevice::WriteOnly) || !img.resize(256LL * 1024 * 1024)) {
        m_why = QStringLiteral("cannot make the image file");
        return;
    }
    img.close();
    if (!run(mkfs, {QStringLiteral("-q"), m_image}, &m_why))
        return;
    QDir().mkpath(m_mount);
    if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mount}, &m_why))
        return;
    m_ok = true;
}

BtrfsImage::~BtrfsImage()
{
    if (m_ok)
        ::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
}

}  // namespace korvane::test
