#pragma once
// One AI advisor run over the cleanup candidates of a finished scan: finds
// the candidates (off the main thread, the tree held shared), leaves out
// what keep rules cover, reuses remembered answers, asks the AI about the
// rest in batches of 30 — all sent at once, each merged on the main thread
// the moment it finishes — downgrades a "safe" answer the local risk check
// disagrees with, and remembers the answers for the next run.
//
// It reports through signals and changes no list itself: counters, the
// summary, a merged answer set to show (with whether to keep the person's
// ticks), and the end. cancel() stops the requests (the command-line tool is
// killed) and makes every later result vanish: nothing more is reported and
// nothing is saved.
//
// Main thread only. Wiring: the advisor's state part starts one run per
// scan with a generation number, forwards the counters and summary to its
// properties, passes results to its showAIResults (AdvisorMerge) and, at
// the end, sets aiDidRun or aiError and prints the report.
#include "ai/AIBackend.h"
#include "model/advisor/CleanupReport.h"
#include "model/advisor/AIAnswerCache.h"
#include "model/advisor/AdvisorMerge.h"
#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/RiskScan.h"
#include "model/cleanup/RunningApps.h"
#include "model/cleanup/UserRule.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// What one run works from.
struct AdvisorRunInputs {
    FileNode* root = nullptr;
    TreeHandle tree;
    QString target;                      // "<title> (<home-relative path>)"
    std::vector<UserRule> rules;         // the person's rules; only keep rules are used
    RunningApps running;
    std::shared_ptr<AIBackend> backend;  // required: made by the caller before the run starts
    std::optional<QString> cloudDrive;   // the scanned cloud drive's paragraph for the AI
    std::optional<QString> summary;      // the summary shown when the run starts
    bool recording = false;              // the automation mode records: take nothing remembered

    // Replaceable for tests; the real ones by default.
    std::function<CandidateFinder::Result(FileNode*, const RunningApps&, const TreeHandle&)> find;
    std::function<AIAnswerCache::Store()> loadAnswers;
    std::function<void(const AIAnswerCache::Store&)> saveAnswers;
    std::function<RiskScan::Finding(const FileNode*, CleanAction)> inspect;
    std::function<QDateTime()> now;
};

class AdvisorRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 30;

    using Inputs = AdvisorRunInputs;

    explicit AdvisorRun(Inputs inputs, QObject* parent = nullptr);
    ~AdvisorRun() override;

    // Starts the candidate search; returns at once.
    void start();
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    int candidateCount() const { return m_candidateCount; }
    int remembered() const { return m_remembered; }
    const std::optional<QString>& summary() const { return m_summary; }
    // The requests sent so far (tests watch them).
    int requestsSent() const { return int(m_requests.size()); }

Q_SIGNALS:
    void candidateCountChanged(int count);
    void rememberedChanged(int count);
    void summaryChanged(const std::optional<QString>& summary);
    // The answers so far with the built-in suggestions, to be shown.
    void resultsReady(const QList<Suggestion>& list, bool keepChoices);
    // The run ended (never after cancel). `error` is set only when every
    // batch failed and nothing was remembered.
    void finished(const std::optional<QString>& error);

private:
    struct Batch {
        std::vector<Candidate> candidates;
    };
    void searched(CandidateFinder::Result result);
    void ask(int index);
    void answered(int index, const QByteArray& bytes);
    void merge(int index, const CleanupReport& report, const QHash<qint64, QString>& notes);
    void failed(const QString& sentence);
    void batchDone();
    void end();
    void setCandidateCount(int count);
    void setSummary(const std::optional<QString>& summary);

    Inputs m_in;
    bool m_started = false;
    bool m_cancelled = false;
    std::vector<Suggestion> m_rules;
    std::vector<Batch> m_batches;
    QString m_settled;
    AdvisorMerge::Answers m_answers;
    AIAnswerCache::Store m_store;
    QList<QFuture<QByteArray>> m_requests;
    std::optional<QString> m_firstError;
    std::optional<QString> m_summary;
    int m_pending = 0;
    int m_candidateCount = 0;
    int m_remembered = 0;
};

}  // namespace korvane
