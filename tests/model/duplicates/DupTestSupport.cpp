#include "DupTestSupport.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::test {

Ext4Image::Ext4Image()
{
    if (!runningAsRoot()) {
        m_why = QStringLiteral("needs root to loop-mount an ext4 image");
        return;
    }
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"));
    if (mkfs.isEmpty()) {
        m_why = QStringLiteral("mkfs.ext4 is not installed");
        return;
    }
    const QString dir = makeTempDir(QStringLiteral("ext4"));
    const QString image = dir + QStringLiteral("/image");
    m_mount = dir + QStringLiteral("/mnt");
    QFile img(image);
    if (!img.open(QIODevice::WriteOnly) || !img.resize(64LL * 1024 * 1024)) {
        m_why = QStringLiteral("cannot make the image file");
        return;
    }
    img.close();
    QDir().mkpath(m_mount);
    for (const auto& [program, args] :
         {std::pair{mkfs, QStringList{QStringLiteral("-q"), QStringLiteral("-F"), image}},
          std::pair{QStringLiteral("mount"), QStringList{QStringLiteral("-o"), QStringLiteral("loop"), image, m_mount}}}) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            m_why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return;
        }
    }
    m_ok = true;
}

Ext4Image::~Ext4Image()
{
    if (m_ok)
        ::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
}

HomeAt::HomeAt(const QString& path) : old(qgetenv("HOME"))
{
    qputenv("HOME", QFile::encodeName(path));
}

HomeAt::~HomeAt()
{
    qputenv("HOME", old);
}

QByteArray dupBlob(qint64 size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(quint32(seed) * 2654435761u + 17);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(gen.generate() & 0xFF);
    return b;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool reflinkCopy(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool ok = in >= 0 && out >= 0 && ::ioctl(out, FICLONE, in) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

void setMtime(const QString& path, double seconds)
{
    const time_t s = time_t(seconds);
    const long ns = long((seconds - double(s)) * 1e9 + 0.5);
    const struct timespec t[2] = {{s, ns}, {s, ns}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, AT_SYMLINK_NOFOLLOW);
}

double mtimeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
}

QStringList namesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

}  // namespace korvane::test
