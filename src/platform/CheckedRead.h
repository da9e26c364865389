#pragma once
// The one way Korvane reads back a file it stored or was handed (history,
// settings, answer cache, administrator results, Trash records, check-up
// summaries, snapshots, add-on files). Such files are data a person or another
// program could have replaced: a pipe would hang start-up, a link to /dev/zero
// would grow without bound, a link could point anywhere. So the file is opened
// without following a final link and without waiting on a pipe, must be a
// regular file, and is read up to a cap chosen for its format (at most cap+1
// bytes, so a file growing while it is read is caught too). Anything else is a
// refusal with a sentence; callers treat a refused file like an unreadable one.
#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::platform {

struct CheckedRead {
    enum class Status { Ok, Missing, NotRegular, TooLarge, Unreadable };
    Status status = Status::Unreadable;
    QByteArray data;  // the whole file when ok()
    QString error;    // a sentence naming the file when not ok()
    bool ok() const { return status == Status::Ok; }
};

// Reads the regular file at `path`; its last component is never followed.
CheckedRead readCheckedFile(const QString& path, qint64 maxBytes);

// The same for a record only the person's own account may have written (a
// journal of what to finish at the next start): the file must also belong
// to the person's account and be writable by no one else (no group or other
// write bit); anything else is refused (Unreadable, with a sentence).
CheckedRead readOwnCheckedFile(const QString& path, qint64 maxBytes);
// Test hook: the account readOwnCheckedFile takes for the person's (nothing:
// this process's effective account).
void setOwnAccountForTests(std::optional<unsigned> uid);

// The same, for `name` (exact bytes, one component) inside the folder open at `dirFd`.
CheckedRead readCheckedFileAt(int dirFd, const QByteArray& name, qint64 maxBytes);

// Keeps `fd` (as returned by an open made with O_NONBLOCK, so a pipe could
// not hang it) only when it is a regular file, then clears O_NONBLOCK; any
// other kind is closed and -1 returned with errno EINVAL. -1 stays -1.
int keepIfRegular(int fd);

// Renames a stored file that failed the reader (or its decoding) to
// "<name>.unreadable-<yyyy-MM-dd>" (a number added when taken), never over an
// earlier copy, so the person's data is kept and a fresh file can be written.
// True when nothing is left at `path`.
bool moveAsideUnreadable(const QString& path);

}  // namespace korvane::platform
