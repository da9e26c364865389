/*
 * Builds the command line that runs a program as user and group 65534 when the tests run as root,
 * and hands it back unchanged otherwise. For a staged run, the program and its modules are first
 * put into a temporary folder that is open to all accounts. Failures come back as an empty
 * `program` with the reason in `why`, so callers must look at that before starting anything.
 */
#include "OtherAccount.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <unistd.h>

namespace korvane::test {

namespace {

constexpr QFileDevice::Permissions kOpenToAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

// One staged program per test process, removed when the process ends.
struct StagedProgram {
    // Deletes the folder and its contents when the last owner goes; the pointer lets the struct be
    // moved out of the function.
    std::unique_ptr<QTemporaryDir> dir;
    QString program;
    QString why;
};

StagedProgram stageProgram(const QString& program)
{
    StagedProgram s;
    s.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvane-program-XXXXXX"));
    // QTemporaryDir makes its folder for the owner only, so it has to be opened up first.
    if (!s.dir->isValid() || !QFile::setPermissions(s.dir->path(), kOpenToAll)) {
        s.why = QStringLiteral("no folder for the program that another account can enter");
        return s;
    }
    const QFileInfo info(program);
    QStringList names{info.fileName()};
    names += QDir(info.path()).entryList({QStringLiteral("libkorvane_*.so")}, QDir::Files);
    for (const QString& name : std::as_const(names)) {
        if (!shareWithAllAccounts(info.path() + QLatin1Char('/') + name, s.dir->path() + QLatin1Char('/') + name)) {
            s.why = QStringLiteral("could not put ") + name + QStringLiteral(" where another account can run it");
            return s;
        }
    }
    s.program = s.dir->path() + QLatin1Char('/') + info.fileName();
    return s;
}

}  // namespace

// A hard link shares the file's own rights, so only a file every account
// may read and run is linked.
bool shareWithAllAccounts(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    // A file of mode 0700 is copied, since changing the rights through a link would change the
    // original too. The copy also serves when linking fails, as it does across file systems.
    if ((info.permissions() & kOpenToAll) == kOpenToAll
        && ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return QFile::copy(from, to) && QFile::setPermissions(to, kOpenToAll);
}

OtherAccountCommand asOtherAccount(const QString& program, const QStringList& arguments, bool staged)
{
    if (!runningAsRoot())
        return {program, arguments, {}};
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return {{}, {}, QStringLiteral("needs setpriv to run as another account")};
    // Clearing the groups keeps root's extra groups from staying with the new account.
    const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups")};
    if (!staged)
        return {setpriv, asNobody + QStringList{program} + arguments, {}};
    // The tests of one process all run the same program.
    static const StagedProgram stagedProgram = stageProgram(program);
    // Staging happens once, on the first staged call; a failure is kept as well, and later calls
    // return the same reason.
    if (stagedProgram.program.isEmpty())
        return {{}, {}, stagedProgram.why};
    return {setpriv, asNobody + QStringList{stagedProgram.program} + arguments, {}};
}

}  // namespace korvane::test
