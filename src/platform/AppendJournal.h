#pragma once
// An append-only record file of Korvane's own that one process holds for as
// long as it lives: made exclusively (never reusing or following anything at
// its name) with mode 0600, and locked with the working-copy lock
// (FileSwap.h) on the descriptor it was made with, so another process tells
// a live journal (locked) from one a killed run left (lockWorkingCopy gets
// the latter). Each append is one write at the end of the file.
// Thread: any; the owner serialises the calls on one journal.
#include <QByteArray>
#include <QString>

namespace korvane::platform {

class AppendJournal {
public:
    AppendJournal() = default;
    ~AppendJournal();
    AppendJournal(AppendJournal&& other) noexcept;
    AppendJournal& operator=(AppendJournal&& other) noexcept;
    AppendJournal(const AppendJournal&) = delete;
    AppendJournal& operator=(const AppendJournal&) = delete;

    // Makes a new journal at `path`; not ok() when anything is there already
    // or it can't be made.
    static AppendJournal create(const QString& path);
    bool ok() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }
    // False in a child forked from the process that made it: the child must
    // keep a journal of its own.
    bool madeHere() const;

    // Writes `bytes` at the end; `durable` also waits until they are on the
    // disk. False when not all of them were written (or synced): the file is
    // then cut back to what it held before, so no torn line stays.
    bool append(const QByteArray& bytes, bool durable);
    // Empties the file; it stays, with its lock.
    bool clear();
    // Removes the file and lets its lock go.
    void remove();

private:
    bool cutBack(long length);

    int m_fd = -1;
    int m_pid = 0;
    // Where the file ends: only this descriptor writes it (made exclusively,
    // locked), so it is known without asking the kernel; -1 when it isn't.
    long m_end = -1;
    QString m_path;
};

}  // namespace korvane::platform
