#pragma once
// Helpers of the duplicates tests: a loop-mounted ext4 (a file system that
// cannot clone), byte blobs, reflink copies and HOME pointed elsewhere.
#include <QByteArray>
#include <QString>

namespace korvane::test {

// A small ext4 file system on a loop-mounted image (root only).
class Ext4Image {
public:
    Ext4Image();
    ~Ext4Image();
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString mountPoint() const { return m_mount; }

private:
    bool m_ok = false;
    QString m_why;
    QString m_mount;
};

// Points HOME at `path` for the object's life.
struct HomeAt {
    QByteArray old;
    explicit HomeAt(const QString& path);
    ~HomeAt();
};

// Bytes that differ from every other seed's, of exactly `size` bytes.
QByteArray dupBlob(qint64 size, int seed);
QByteArray readAll(const QString& path);
// A reflink copy (shares all blocks); false when the file system refuses.
bool reflinkCopy(const QString& from, const QString& to);
// Sets a file's modification (and access) time, nanoseconds included.
void setMtime(const QString& path, double seconds);
double mtimeOf(const QString& path);
// The names in a folder, hidden ones included, sorted.
QStringList namesIn(const QString& folder);

}  // namespace korvane::test
