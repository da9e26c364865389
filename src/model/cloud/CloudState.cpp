#include "model/cloud/CloudState.h"

#include "model/cloud/CloudFiles.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"

#include <QThreadPool>

namespace korvane {

CloudState::CloudState(FeatureContext& context) : FeatureState(context) {}

void CloudState::releaseFetched()
{
    if (cloudFetched.isEmpty())
        return;
    const QStringList paths(cloudFetched.begin(), cloudFetched.end());
    cloudFetched.clear();
    // Asking a client and freeing a copy can each wait on its socket: off the
    // main thread, behind the pool's ordinary work.
    QThreadPool::globalInstance()->start(
        [paths] {
            for (const QString& path : paths) {
                const QString local = CloudFiles::readablePath(path);
                // Changes the cloud doesn't have yet would be lost with the copy.
                if (CloudFiles::uploadState(local) == std::optional<bool>(false))
                    continue;
                CloudFiles::removeDownload(local);  // a copy that stays is no harm
            }
        },
        -1);
}

void CloudState::scanStarted(const ScanConfig& config)
{
    cloudDrive.set(config.cloud);
}

void CloudState::volumesRefreshed()
{
    cloudDrives.set(context().services().cloudDrives());
}

bool CloudState::offersTab(PanelTab tab) const
{
    return tab != PanelTab::Apps || !cloudDrive();
}

void CloudState::reset()
{
    releaseFetched();
    cloudDrive.set(std::nullopt);
}

}  // namespace korvane
