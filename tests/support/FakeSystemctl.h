#pragma once
// A stand-in `systemctl` first on PATH for the test's duration: it records
// every call (one line of arguments each), keeps which timers are enabled in
// a folder of its own, and fails on request (the user manager not running,
// enabling refused with a message).
#include "support/TestEnv.h"

#include <QFile>
#include <QStringList>
#include <QtGlobal>

namespace korvane::test {

class FakeSystemctl {
public:
    FakeSystemctl()
    {
        m_dir = makeTempDir(QStringLiteral("systemctl"));
        const QString script = QStringLiteral(
            "#!/bin/sh\n"
            "D='%1'\n"
            "echo \"$*\" >> \"$D/calls\"\n"
            "[ \"$1\" = --user ] || exit 9\n"
            "case \"$2\" in\n"
            "  show) [ -e \"$D/no-manager\" ] && { echo 'Failed to connect to bus' >&2; exit 1; }; echo Version=252; exit 0;;\n"
            "  is-enabled) [ -e \"$D/on-$4\" ]; exit $?;;\n"
            "  enable) [ -e \"$D/refuse\" ] && { cat \"$D/refuse\" >&2; exit 1; }; touch \"$D/on-$4\"; exit 0;;\n"
            "  disable) [ -e \"$D/on-$4\" ] || exit 1; rm -f \"$D/on-$4\"; exit 0;;\n"
            "  daemon-reload) exit 0;;\n"
            "esac\n"
            "exit 3\n").arg(m_dir);
        writeFile(m_dir + QStringLiteral("/systemctl"), script.toUtf8());
        QFile::setPermissions(m_dir + QStringLiteral("/systemctl"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", m_dir.toLocal8Bit() + ':' + m_oldPath);
    }
    ~FakeSystemctl() { qputenv("PATH", m_oldPath); }
    FakeSystemctl(const FakeSystemctl&) = delete;
    FakeSystemctl& operator=(const FakeSystemctl&) = delete;

    void setManagerRunning(bool running)
    {
        if (running)
            QFile::remove(m_dir + QStringLiteral("/no-manager"));
        else
            writeFile(m_dir + QStringLiteral("/no-manager"), "");
    }
    // Enabling fails with this message on standard error (empty: succeeds).
    void refuseEnable(const QByteArray& message)
    {
        if (message.isEmpty())
            QFile::remove(m_dir + QStringLiteral("/refuse"));
        else
            writeFile(m_dir + QStringLiteral("/refuse"), message);
    }
    bool enabled(const QString& timer) const { return QFile::exists(m_dir + QStringLiteral("/on-") + timer); }
    // Every call's arguments, oldest first; cleared by takeCalls().
    QStringList takeCalls()
    {
        QFile f(m_dir + QStringLiteral("/calls"));
        QStringList calls;
        if (f.open(QIODevice::ReadOnly))
            calls = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        f.close();
        QFile::remove(f.fileName());
        return calls;
    }

private:
    QString m_dir;
    QByteArray m_oldPath;
};

}  // namespace korvane::test
