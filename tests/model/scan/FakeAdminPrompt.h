#pragma once
// A stand-in for pkexec: a small script that gets the same arguments
// ("/bin/sh", "-c", command). `body` runs before the command; the default
// runs it with PKEXEC_UID set as pkexec would. Removed again with the object.
#include "platform/AdminPrompt.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QString>

namespace korvane::test {

class FakeAdminPrompt {
public:
    explicit FakeAdminPrompt(const QString& body = QStringLiteral("PKEXEC_UID=$(id -u) exec \"$@\""))
    {
        path = makeTempDir(QStringLiteral("elevator")) + QStringLiteral("/fake-pkexec");
        calls = path + QStringLiteral(".calls");
        writeFile(path, ("#!/bin/sh\necho called >> '" + calls + "'\n" + body + "\n").toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platform::setAdminPromptForTesting({path});
    }
    ~FakeAdminPrompt() { platform::setAdminPromptForTesting({}); }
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
