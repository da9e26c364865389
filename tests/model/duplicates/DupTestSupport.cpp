/*
 * Prepares and inspects files on disk for the duplicates tests; a failed read, clone or time
 * lookup comes back as an empty array, false or -1.
 */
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

HomeAt::HomeAt(const QString& path) : old(qgetenv("HOME"))
{
    qputenv("HOME", QFile::encodeName(path));
}

// Puts back what HOME held at construction, so nested objects must end in reverse order.
HomeAt::~HomeAt()
{
    qputenv("HOME", old);
}

QByteArray dupBlob(qint64 size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    // Unsigned arithmetic wraps at 32 bits, so seed 2 becomes 1013904243; equal seeds repeat the
    // same bytes.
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
    // The target is created or emptied before the clone is tried, so a false result can leave an
    // empty file.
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
    // Adding 0.5 rounds to the nearest nanosecond: 1700000000.25 gives 250000000.
    const long ns = long((seconds - double(s)) * 1e9 + 0.5);
    const struct timespec t[2] = {{s, ns}, {s, ns}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, AT_SYMLINK_NOFOLLOW);
}

double mtimeOf(const QString& path)
{
    struct stat st {};
    // Reads a symlink's own time, matching what setMtime changes.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
}

QStringList namesIn(const QString& folder)
{
    // System adds pipes and dangling links to the list.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

}  // namespace korvane::test
