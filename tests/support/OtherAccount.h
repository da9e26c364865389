#pragma once
// Starting the real program as another account. Korvane refuses to run as
// the administrator, so tests run as root start it as "nobody" (through
// setpriv). The checkout may be closed to that account (a clone under /root,
// a folder of mode 0700): the program would start, but the libraries beside
// it could not be opened. So the program and its modules are first put into
// a folder of this test process that every account can enter (hard links
// where they can be, copies otherwise), and run from there.
#include <QString>
#include <QStringList>

namespace korvane::test {

struct OtherAccountCommand {
    QString program;  // empty when it can't be started that way; `why` says why
    QStringList arguments;
    QString why;
};

// What starts `program` with `arguments`: as it is when the tests don't run
// as root, else as "nobody", from the staged copy of it (a program of the
// build) or from where it is (`staged` false: a system tool).
OtherAccountCommand asOtherAccount(const QString& program, const QStringList& arguments, bool staged = true);

// Puts the file `from` at `to` so that every account may read and run it:
// a hard link when the file already allows that, else a copy opened to all.
bool shareWithAllAccounts(const QString& from, const QString& to);

}  // namespace korvane::test
