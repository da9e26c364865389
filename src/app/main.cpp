// Process entry. The windowed application comes later; until then the
// executable reports its version and the launch modes it has.
#include "app/AdminScanMode.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    const QStringList arguments = QCoreApplication::arguments();
    // As the administrator this executable does exactly one thing.
    if (korvane::wantsAdminScan(arguments))
        return korvane::runAdminScanMode(arguments);
    if (const auto status = korvane::refuseAdministrator())
        return *status;

    std::printf("Korvane %s\n", KORVANE_VERSION);
    std::printf("Launch modes:\n");
    std::printf("  --admin-scan --out FILE [PATH...]  scan folders as the administrator into FILE\n");
    return 0;
}
