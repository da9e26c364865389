// After the finishing steps: the follow-up analyses start in the background
// and the scanning screen gives way to the results, at once without AI or
// after a bounded wait for the AI overview.
#include "model/duplicates/DuplicatesState.h"
#include "model/insights/InsightsState.h"
#include "ai/AIError.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {
constexpr int kWaitStepMs = 200;
constexpr int kWaitSteps = 50;  // 10 seconds in all
}  // namespace

bool AppState::aiAvailable() const
{
    return !m_services.noAI && !aiUnavailable();
}

std::optional<QString> AppState::aiUnavailable() const
{
    // A backend made here is only a test and is dropped at once.
    try {
        if (m_services.makeBackend && m_services.makeBackend())
            return std::nullopt;
        return QStringLiteral("AI not configured");
    } catch (...) {
        return describeAIFailure(std::current_exception());
    }
}

void AppState::startBackgroundWork(FileNode* scanRoot)
{
    m_insights->loadBigOld();
    m_duplicates->findDuplicates();

    // The glance summary without AI; an AI summary stored first wins.
    TreeHandle tree = m_tree;
    QPointer<AppState> self(this);
    whenFinished(this, QtConcurrent::run([scanRoot, tree] { return Insights::computeLocked(scanRoot, tree); }),
                 [self, scanRoot](Insights summary) {
                     if (!self || self->root() != scanRoot || self->insights().insights())
                         return;
                     self->insights().insights.set(std::move(summary));
                 });

    if (aiAvailable())
        m_insights->loadInsights();
}

void AppState::showResults(FileNode* scanRoot)
{
    // Wait only for an overview that is really being written: without a
    // running overview run there is nothing to wait for.
    if (!aiAvailable() || !m_insights->insightsLoading()) {
        phase.set(Phase::Results);
        return;
    }
    scanWrapUp.set(true);
    auto steps = std::make_shared<int>(0);
    auto* timer = new QTimer(this);
    timer->setInterval(kWaitStepMs);
    connect(timer, &QTimer::timeout, this, [this, timer, steps, scanRoot] {
        const auto& overview = m_insights->insights();
        const bool waiting = (!overview || !overview->overview) && !m_insights->insightsError() &&
                             phase() == Phase::Scanning && root() == scanRoot;
        if (waiting && ++*steps < kWaitSteps)
            return;
        timer->stop();
        timer->deleteLater();
        if (root() != scanRoot)
            return;  // a newer scan or the start screen took over
        scanWrapUp.set(false);
        if (phase() == Phase::Scanning)
            phase.set(Phase::Results);
    });
    timer->start();
}

void AppState::showResultsNow()
{
    if (phase() != Phase::Scanning || !root())
        return;
    scanWrapUp.set(false);
    phase.set(Phase::Results);
}

}  // namespace korvane
