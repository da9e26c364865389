#pragma once
// A small btrfs file system on a loop-mounted image, for tests of reflinks
// and compression. Needs root and btrfs-progs; otherwise `ok()` is false and
// `why()` says what is missing (tests then skip with that reason).
// Ext4Image is the same for ext4, a file system that cannot clone.
#include <QString>
#include <QStringList>

namespace korvane::test {

class LoopImage {
public:
    ~LoopImage();
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString mountPoint() const { return m_mount; }

protected:
    // mkfs program and its options before the image path; size in MiB.
    LoopImage(const QString& mkfs, const QStringList& options, qint64 mebibytes);

private:
    bool m_ok = false;
    QString m_why;
    QString m_image;
    QString m_mount;
};

class BtrfsImage : public LoopImage {
public:
    BtrfsImage();
};

class Ext4Image : public LoopImage {
public:
    Ext4Image();
};

}  // namespace korvane::test
