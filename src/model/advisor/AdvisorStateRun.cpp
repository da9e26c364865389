// The AI advisor run as the state sees it: one run object per start, its
// counters and summary mirrored into the properties, each merged answer set
// shown with the person's ticks kept, and the report run told at the end.
// A new scan cancels the run; whatever it would still report is dropped.
#include "model/advisor/AdvisorState.h"

#include "ai/AIError.h"
#include "model/advisor/AdvisorMerge.h"
#include "model/advisor/AdvisorRun.h"
#include "model/automation/TestMode.h"
#include "model/scan/Fmt.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"

namespace korvane {

// Refuses to start without a scan root or while aiRunning is set, so at most one run feeds the
// properties. Starting is synchronous up to run->start(); after that everything comes back through
// the run's signals, each checked against m_run.
void AdvisorState::runAdvisor()
{
    FileNode* root = context().root();
    if (!root || aiRunning())
        return;
    // The backend is made before any property changes: if the factory throws, only aiError is set,
    // and an earlier run's results and flags stay as they were.
    std::unique_ptr<AIBackend> backend;
    try {
        backend = context().services().makeBackend();
    } catch (...) {
        aiError.set(describeAIFailure(std::current_exception()));
        return;
    }
    aiRunning.set(true);
    aiError.set(std::nullopt);

    AdvisorRun::Inputs in;
    in.root = root;
    in.tree = context().tree();
    const QString title = root->displayTitle().isEmpty() ? root->name() : root->displayTitle();
    in.target = title + QStringLiteral(" (") + Fmt::tilde(root->path()) + QStringLiteral(")");
    in.rules = userRules();
    in.running = RunningApps::now();
    in.backend = std::shared_ptr<AIBackend>(std::move(backend));
    in.cloudDrive = cloudDriveParagraph(m_cloud);
    in.summary = aiSummary();
    in.recording = TestMode::isRecording();
    // Called once the other inputs are filled in and before they are moved into the run, so the
    // hook sees them complete.
    if (prepareRun)
        prepareRun(in);

    // Has to come before m_run is replaced, or the old run would lose its only owner here and
    // never be cancelled or deleted.
    cancelRun();
    auto* run = new AdvisorRun(std::move(in), notifier());
    m_run = run;
    QObject* ctx = notifier();
    // Each handler compares the run it was connected for with m_run. A cancelled run lives on
    // until its deleteLater is handled, and what it emits meanwhile must not overwrite the newer
    // run's values.
    QObject::connect(run, &AdvisorRun::candidateCountChanged, ctx, [this, run](int n) {
        if (run == m_run)
            aiCandidateCount.set(n);
    });
    QObject::connect(run, &AdvisorRun::rememberedChanged, ctx, [this, run](int n) {
        if (run == m_run)
            aiRemembered.set(n);
    });
    QObject::connect(run, &AdvisorRun::summaryChanged, ctx, [this, run](const std::optional<QString>& s) {
        if (run == m_run)
            aiSummary.set(s);
    });
    QObject::connect(run, &AdvisorRun::resultsReady, ctx, [this, run](const QList<Suggestion>& list, bool keep) {
        if (run == m_run)
            showAIResults(list, keep);
    });
    // A failed run sets aiError and leaves aiDidRun alone; answer sets already shown through
    // resultsReady stay in the list.
    QObject::connect(run, &AdvisorRun::finished, ctx, [this, run](const std::optional<QString>& error) {
        if (run != m_run)
            return;
        if (error)
            aiError.set(*error);
        else
            aiDidRun.set(true);
        aiRunning.set(false);
        // aiRunning and m_run are cleared before onRunFinished, so the callback sees the state as
        // idle and may start another run. Deletion is deferred because the run is still emitting
        // this very signal.
        m_run = nullptr;
        run->deleteLater();
        if (onRunFinished)
            onRunFinished(error);
    });
    // Started last, with every handler connected, so nothing emitted during start() is missed.
    run->start();
}

AdvisorRun* AdvisorState::run() const
{
    return m_run;
}

// Leaves aiRunning untouched: runAdvisor calls this after it has already set the flag for the new
// run.
void AdvisorState::cancelRun()
{
    if (!m_run)
        return;
    // m_run is cleared before cancel(), so a signal sent from inside cancel() already fails the
    // handlers' check and cannot reach onRunFinished or delete the run twice.
    AdvisorRun* run = m_run;
    m_run = nullptr;
    run->cancel();
    run->deleteLater();
}

void AdvisorState::showAIResults(const QList<Suggestion>& list, bool keepChoices)
{
    // The ticks are noted first because setSuggestions replaces the list they belong to. They are
    // put back against the new list, and only when the run asked to keep them.
    const auto before = AdvisorMerge::noteTicks(suggestions(), selected());
    setSuggestions(AdvisorMerge::withUnasked(list, baseSuggestions));
    if (keepChoices)
        selected.set(AdvisorMerge::restoreTicks(before, suggestions(), selected()));
}

}  // namespace korvane
