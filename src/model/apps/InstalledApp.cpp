/*
 * Adds up sizes and finds the latest time of use for the listed apps and leftovers, counting a
 * file without a node as nothing.
 */
#include "model/apps/InstalledApp.h"

#include "model/apps/AppScan.h"

namespace korvane {

int64_t InstalledApp::ownSize() const
{
    // The node of a package is just its menu entry, whose size says nothing about the installed
    // software.
    if (kind == AppKind::Package)
        return packageBytes;
    return node ? node->size : 0;
}

int64_t InstalledApp::filesSize() const
{
    int64_t total = 0;
    for (const AppFile& f : files)
        total += f.node ? f.node->size : 0;
    return total;
}

std::optional<double> InstalledApp::lastUsed() const
{
    double newest = 0;
    for (const AppFile& f : files) {
        if (f.node)
            newest = std::max(newest, f.node->mtime);
    }
    // No file gave a usable time, so lastOpened is the answer even when it is empty.
    if (newest <= 0)
        return lastOpened;
    if (!lastOpened)
        return newest;
    return std::max(*lastOpened, newest);
}

int64_t AppLeftover::size() const
{
    int64_t total = 0;
    for (const AppFile& f : files)
        total += f.node ? f.node->size : 0;
    return total;
}

QString AppLeftover::name() const
{
    return AppScan::leftoverName(bundleID);
}

}  // namespace korvane
