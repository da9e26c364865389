#pragma once
// A small btrfs file system on a loop-mounted image, for tests of reflinks
// and compression. Needs root and btrfs-progs; otherwise `ok()` is false and
// `why()` says what is missing (tests then skip with that reason).
#include <QString>

namespace korvane::test {

class BtrfsImage {
public:
    BtrfsImage();
    ~BtrfsImage();
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString mountPoint() const { return m_mount; }

private:
    bool m_ok = false;
    QString m_why;
    QString m_image;
    QString m_mount;
};

}  // namespace korvane::test
