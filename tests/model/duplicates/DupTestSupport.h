#pragma once
// Helpers of the duplicates tests: byte blobs, reflink copies, file times
// and HOME pointed elsewhere.
#include <QByteArray>
#include <QString>

namespace korvane::test {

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
