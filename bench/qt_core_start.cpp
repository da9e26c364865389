// The reference for a background run's start: a program that links only
// Qt Core and D-Bus, makes its application object, connects to the session
// bus when there is one, and exits. bench/background-start.sh times
// `korvane --watch` against it.
#include <QCoreApplication>
#include <QDBusConnection>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    (void)QDBusConnection::sessionBus().isConnected();
    return 0;
}
