// After the finishing steps: the follow-up analyses start in the background
// and the scanning screen gives way to the results, at once without AI or
// after a bounded wait for the AI overview.
#include "ai/AIError.h"
#include "model/state/AppState.h"
#include "model/state/FeatureState.h"

#include <QTimer>
#include <algorithm>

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
    const bool ai = aiAvailable();
    for (FeatureState* part : m_parts)
        part->resultsComing(scanRoot, ai);
}

void AppState::showResults(FileNode* scanRoot)
{
    // Wait only for an overview that is really being written: without a
    // running overview run there is nothing to wait for.
    auto held = [this](bool first) {
        return std::any_of(m_parts.begin(), m_parts.end(), [first](const FeatureState* p) { return p->holdsResults(first); });
    };
    if (!aiAvailable() || !held(true)) {
        phase.set(Phase::Results);
        return;
    }
    scanWrapUp.set(true);
    auto steps = std::make_shared<int>(0);
    auto* timer = new QTimer(this);
    timer->setInterval(kWaitStepMs);
    connect(timer, &QTimer::timeout, this, [this, timer, steps, scanRoot, held] {
        const bool waiting = held(false) && phase() == Phase::Scanning && root() == scanRoot;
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
