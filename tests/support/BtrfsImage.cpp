/*
 * Builds a file system inside an image file and loop-mounts it for as long as the object lives.
 * The constructor goes step by step, and a step found to fail leaves its reason in `m_why` and
 * ends it. Only a finished mount sets `m_ok`, and the destructor goes by that flag.
 */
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
    // Besides a crash or a non-zero exit, this catches a program that can't be started or is still
    // running after 60 seconds.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *err = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}
}  // namespace

LoopImage::LoopImage(const QString& mkfs, const QStringList& options, qint64 mebibytes)
{
    if (!runningAsRoot()) {
        m_why = QStringLiteral("needs root to loop-mount a ") + mkfs + QStringLiteral(" image");
        return;
    }
    const QString program = QStandardPaths::findExecutable(mkfs);
    if (program.isEmpty()) {
        m_why = mkfs + QStringLiteral(" is not installed");
        return;
    }
    const QString dir = makeTempDir(mkfs);
    m_image = dir + QStringLiteral("/image");
    m_mount = dir + QStringLiteral("/mnt");
    QFile img(m_image);
    if (!img.open(QIODevice::WriteOnly) || !img.resize(mebibytes * 1024 * 1024)) {
        m_why = QStringLiteral("cannot make the image file");
        return;
    }
    img.close();
    if (!run(program, options + QStringList{m_image}, &m_why))
        return;
    QDir().mkpath(m_mount);
    if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mount}, &m_why))
        return;
    m_ok = true;
}

LoopImage::~LoopImage()
{
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
    if (m_ok)
        ::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
}

BtrfsImage::BtrfsImage() : LoopImage(QStringLiteral("mkfs.btrfs"), {QStringLiteral("-q")}, 256) {}

// -F makes mkfs.ext4 accept a plain file as its target.
Ext4Image::Ext4Image() : LoopImage(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F")}, 64) {}

}  // namespace korvane::test
