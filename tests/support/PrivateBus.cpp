/*
 * Runs a dbus-daemon as a child process and learns its address from the first line it prints on
 * standard output. address() has something to give only after start() has returned true, and the
 * destructor goes through stop().
 */
#include "support/PrivateBus.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

namespace korvane::test {

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

PrivateBus::~PrivateBus()
{
    stop();
}

bool PrivateBus::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

bool PrivateBus::start()
{
    const QString socket = makeTempDir(QStringLiteral("bus")) + QStringLiteral("/bus");
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                    QStringLiteral("--address=unix:path=") + socket});
    // canReadLine() turns true once the event loop, which waitFor() keeps running, has taken in
    // the daemon's output. Waiting for a whole line keeps readLine() from returning half an
    // address.
    if (!m_daemon.waitForStarted() || !waitFor([&] { return m_daemon.canReadLine(); }))
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

void PrivateBus::stop()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

}  // namespace korvane::test
