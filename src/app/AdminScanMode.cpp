/*
 * Tests for the scan flag and hands that run to Admin; the refusal depends only on the process's
 * own rights.
 */
#include "app/AdminScanMode.h"

#include "model/scan/Admin.h"
#include "platform/ProcessInfo.h"

#include <cstdio>

namespace korvane {

bool wantsAdminScan(const QStringList& arguments)
{
    // The match is exact and case-sensitive, so "--admin-scan=x" doesn't count.
    return arguments.contains(QStringLiteral("--admin-scan"));
}

int runAdminScanMode(const QStringList& arguments)
{
    return Admin::runScanAndExit(arguments);
}

std::optional<int> refuseAdministrator()
{
    if (!platform::runningAsAdministrator())
        return std::nullopt;
    std::fprintf(stderr,
                 "Korvane does not run as the administrator. Start it from your own account; "
                 "it asks for the password itself when a task needs it.\n");
    return 1;
}

}  // namespace korvane
