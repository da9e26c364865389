#pragma once
// A stand-in for pkexec: a small script that gets the same arguments
// ("/bin/sh", "-c", command). `body` runs before the command; the default
// runs it with PKEXEC_UID set as pkexec would. Removed again with the object.
#include "platform/Elevation.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QString>

namespace korvane::test {

class FakeElevator {
public:
    explicit FakeElevator(const QString& body = QStringLiteral("PKEXEC_UID=$(id -u) exec \"$@\""))
    {
        path = makeTempDir(QStringLiteral("elevator")) + QStringLiteral("/fake-pkexec");
        calls = path + QStringLiteral(".calls");
        writeFile(path, ("#!/bin/sh\necho called >> '" + calls + "'\n" + body + "\n").toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platform::setElevatorForTesting({path});
    }
    ~FakeElevator() { platform::setElevatorForTesting({}); }
    // How many times the prompt was asked for.
    int callCount() const
    {
        QFile f(calls);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    QString path;
    QString calls;
};

}  // namespace korvane::test
