// Process entry. The windowed application comes later; until then the
// executable reports its version and the launch modes it has.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    std::printf("Korvane %s\n", KORVANE_VERSION);
    std::printf("Launch modes: none yet besides this one.\n");
    return 0;
}
