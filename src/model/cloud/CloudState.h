#pragma once
// The cloud area's part of the application state: the person's cloud drives,
// the one whose scan is shown, and the files fetched from one for a
// comparison (given back when the results go).
#include "model/cloud/CloudDrive.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <optional>

namespace korvane {

class CloudState : public FeatureState {
public:
    explicit CloudState(FeatureContext& context);

    StateValue<std::optional<CloudDrive>> cloudDrive{notifier(), "cloudDrive"};
    StateValue<QList<CloudDrive>> cloudDrives{notifier(), "cloudDrives"};
    StateValue<QSet<QUuid>> cloudFetching{notifier(), "cloudFetching"};
    StateValue<QHash<QUuid, QString>> cloudFetchErrors{notifier(), "cloudFetchErrors"};
    // Paths downloaded for a comparison (not observed).
    QSet<QString> cloudFetched;

    // Gives back the files downloaded for a before/after comparison: empties
    // cloudFetched at once and, on the pool, makes each file online-only again
    // unless its client says the cloud lacks some of its changes. Returns at
    // once; nothing is started when nothing was fetched.
    void releaseFetched();

    void reset() override;
    // The scanned drive, if the scan is of one; the drives with the volumes.
    void scanStarted(const ScanConfig& config) override;
    void volumesRefreshed() override;
    // A cloud drive holds no applications: no Apps tab for it.
    bool offersTab(PanelTab tab) const override;
};

}  // namespace korvane
