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
#include "model/state/AppState.h"

namespace korvane {

void AdvisorState::runAdvisor()
{
    FileNode* root = app().root();
    if (!root || aiRunning())
        return;
    std::unique_ptr<AIBackend> backend;
    try {
        backend = app().services().makeBackend();
    } catch (...) {
        aiError.set(describeAIFailure(std::current_exception()));
        return;
    }
    aiRunning.set(true);
    aiError.set(std::nullopt);

    AdvisorRun::Inputs in;
    in.root = root;
    in.tree = app().tree();
    const QString title = root->displayTitle().isEmpty() ? root->name() : root->displayTitle();
    in.target = title + QStringLiteral(" (") + Fmt::tilde(root->path()) + QStringLiteral(")");
    in.rules = app().userRules();
    in.running = RunningApps::now();
    in.backend = std::shared_ptr<AIBackend>(std::move(backend));
    in.cloudDrive = cloudDriveParagraph(app());
    in.summary = aiSummary();
    in.recording = TestMode::isRecording();
    if (prepareRun)
        prepareRun(in);

    cancelRun();
    auto* run = new AdvisorRun(std::move(in), &app());
    m_run = run;
    QObject* ctx = &app();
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
    QObject::connect(run, &AdvisorRun::finished, ctx, [this, run](const std::optional<QString>& error) {
        if (run != m_run)
            return;
        if (error)
            aiError.set(*error);
        else
            aiDidRun.set(true);
        aiRunning.set(false);
        m_run = nullptr;
        run->deleteLater();
        app().printReportIfTesting(error);
    });
    run->start();
}

AdvisorRun* AdvisorState::run() const
{
    return m_run;
}

void AdvisorState::cancelRun()
{
    if (!m_run)
        return;
    AdvisorRun* run = m_run;
    m_run = nullptr;
    run->cancel();
    run->deleteLater();
}

void AdvisorState::showAIResults(const QList<Suggestion>& list, bool keepChoices)
{
    const auto before = AdvisorMerge::noteTicks(suggestions(), selected());
    setSuggestions(AdvisorMerge::withUnasked(list, baseSuggestions));
    if (keepChoices)
        selected.set(AdvisorMerge::restoreTicks(before, suggestions(), selected()));
}

}  // namespace korvane
