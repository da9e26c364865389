#pragma once
// The insights area's part of the application state: the AI overview of the
// glance tab and the big-and-old items of the "Worth a Look" tab. Both come
// with the insights feature; until then neither starts, so neither reports a
// result it did not find.
#include "model/insights/Insights.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <optional>

namespace korvane {

class InsightsState : public FeatureState {
public:
    explicit InsightsState(AppState& app);

    StateValue<std::optional<Insights>> insights{notifier(), "insights"};
    StateValue<bool> insightsLoading{notifier(), "insightsLoading", false};
    StateValue<std::optional<QString>> insightsError{notifier(), "insightsError"};
    StateValue<QList<BigItem>> bigItems{notifier(), "bigItems"};
    StateValue<bool> bigLoading{notifier(), "bigLoading", false};
    StateValue<bool> bigDidRun{notifier(), "bigDidRun", false};
    StateValue<QSet<QUuid>> bigSelected{notifier(), "bigSelected"};

    void loadBigOld();
    void loadInsights();

    void reset() override;
    void forget(const Covered& covered) override;
    void heldNodes(QList<FileNode*>& out) const override;
};

}  // namespace korvane
