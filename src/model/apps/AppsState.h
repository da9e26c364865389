#pragma once
// The apps area's part of the application state: the installed applications
// and the leftovers of removed ones. The search comes with the apps feature;
// until then it does not start.
#include "model/apps/InstalledApp.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"

#include <QList>
#include <QSet>
#include <optional>

namespace korvane {

class AppsState : public FeatureState {
public:
    explicit AppsState(AppState& app);

    StateValue<QList<InstalledApp>> apps{notifier(), "apps"};
    StateValue<QList<AppLeftover>> appLeftovers{notifier(), "appLeftovers"};
    StateValue<QSet<QString>> appLeftoverSelected{notifier(), "appLeftoverSelected"};
    StateValue<bool> appsLoading{notifier(), "appsLoading", false};
    StateValue<bool> appsDidRun{notifier(), "appsDidRun", false};
    StateValue<std::optional<QString>> appsFocus{notifier(), "appsFocus"};
    StateValue<bool> leftoversChecking{notifier(), "leftoversChecking", false};

    void loadApps();

    void reset() override;
};

}  // namespace korvane
