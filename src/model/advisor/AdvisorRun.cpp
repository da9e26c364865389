/*
 * Chains asynchronous steps: start() sends the search to a worker, searched() splits its
 * candidates into remembered answers and misses, and each batch of misses goes through ask(),
 * answered() and merge(). A batch is addressed by its index in m_batches, which is filled before
 * the first request and left unchanged afterwards, so answers may arrive in any order. m_pending
 * counts the open batches: unless the run is cancelled, each one ends in a single batchDone(),
 * whether it succeeded or failed, and the last of them calls end().
 */
#include "model/advisor/AdvisorRun.h"

#include "model/advisor/AdvisorPrompts.h"
#include "ai/AnswerWatch.h"
#include "model/advisor/Prompts.h"
#include "model/cleanup/Cleaner.h"
#include "model/state/FutureWatch.h"

#include <QtConcurrent/QtConcurrentRun>
#include <shared_mutex>

namespace korvane {

namespace {
Suggestion aiSuggestion(const Candidate& c, const TreeHandle& tree, Verdict verdict, const QString& title,
                        const QString& reason, CleanAction action, const QString& expert)
{
    Suggestion s;
    s.id = QUuid::createUuid();
    s.node = c.node;
    s.tree = tree;
    s.verdict = verdict;
    s.title = title;
    s.reason = reason;
    // A keep verdict carries no action, whatever the AI proposed; for other verdicts the proposed
    // action goes through the cleaner's check for this path.
    s.action = verdict == Verdict::Keep ? CleanAction::None : Cleaner::validated(action, c.path);
    s.expertCommand = expert;
    s.source = Suggestion::Source::Ai;
    return s;
}
}  // namespace

AdvisorRun::AdvisorRun(Inputs inputs, QObject* parent) : QObject(parent), m_in(std::move(inputs))
{
    if (!m_in.now)
        m_in.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_in.find)
        m_in.find = CandidateFinder::find;
    if (!m_in.loadAnswers)
        m_in.loadAnswers = AIAnswerCache::load;
    if (!m_in.saveAnswers) {
        // Answers are dated by the run's clock; their age is judged by it too.
        m_in.saveAnswers = [now = m_in.now](const AIAnswerCache::Store& s) { AIAnswerCache::save(s, now()); };
    }
    if (!m_in.inspect)
        m_in.inspect = RiskScan::inspect;
    m_summary = m_in.summary;
}

AdvisorRun::~AdvisorRun()
{
    cancel();
}

void AdvisorRun::start()
{
    // Returning here emits nothing, so a caller that passes no root must not wait for finished().
    if (m_started || m_cancelled || !m_in.root)
        return;
    m_started = true;
    // The finder reads the whole tree: hold it shared, so a clean waits.
    whenFinished(this,
                 QtConcurrent::run([find = m_in.find, root = m_in.root, tree = m_in.tree, running = m_in.running] {
                     // The lambda holds its own copies of the inputs and never touches the run
                     // object, which may be destroyed while the worker is busy.
                     std::shared_lock lock(tree->mutex());
                     return find(root, running, tree);
                 }),
                 [this](CandidateFinder::Result result) { searched(std::move(result)); });
}

void AdvisorRun::cancel()
{
    if (m_cancelled)
        return;
    // Set before the futures are cancelled, so a callback that this triggers already sees the flag
    // and stays silent.
    m_cancelled = true;
    for (QFuture<QByteArray>& f : m_requests)
        f.cancel();
}

void AdvisorRun::searched(CandidateFinder::Result result)
{
    // cancel() does not interrupt the search itself; its result is dropped here.
    if (m_cancelled)
        return;
    m_rules = std::move(result.rules);
    std::vector<Candidate> candidates;
    for (Candidate& c : result.candidates) {
        const bool kept = std::any_of(m_in.rules.begin(), m_in.rules.end(), [&](const UserRule& r) {
            return r.kind == UserRule::Kind::Keep && r.covers(c.path, c.node->mtime);
        });
        if (!kept)
            candidates.push_back(std::move(c));
    }
    setCandidateCount(int(candidates.size()));

    m_store = m_in.loadAnswers();
    const QDateTime now = m_in.now();
    std::vector<Candidate> misses;
    // While recording, each candidate becomes a miss, but the loaded store is still extended and
    // saved at the end.
    const bool lookUp = !m_in.recording && !m_store.answers.isEmpty();
    for (Candidate& c : candidates) {
        const auto it = lookUp ? m_store.answers.constFind(c.path) : m_store.answers.constEnd();
        // A remembered answer is reused only if it still applies to the item's present size and
        // the current time; otherwise the item is asked about again.
        if (it == m_store.answers.constEnd() || !AIAnswerCache::applies(*it, c.node->size, now)) {
            misses.push_back(std::move(c));
            continue;
        }
        m_answers.put(aiSuggestion(c, m_in.tree, it->verdict, it->title, it->reason, it->action, it->expert)
                          .adjusted(m_in.running));
    }
    m_remembered = int(m_answers.size());
    Q_EMIT rememberedChanged(m_remembered);
    // From here the counter means items still waiting for the AI: with 70 candidates and 8
    // remembered answers it goes from 70 to 62.
    setCandidateCount(int(misses.size()));
    if (m_remembered > 0) {
        Q_EMIT resultsReady(AdvisorMerge::list(m_answers, m_rules), false);
        setSummary(m_store.summary);
    }

    // Cuts the misses into runs of kBatchSize, the last one shorter: 62 misses give batches of 30,
    // 30 and 2.
    for (size_t i = 0; i < misses.size(); i += kBatchSize) {
        Batch b;
        const size_t end = std::min(misses.size(), i + kBatchSize);
        b.candidates.assign(std::make_move_iterator(misses.begin() + qsizetype(i)),
                            std::make_move_iterator(misses.begin() + qsizetype(end)));
        m_batches.push_back(std::move(b));
    }
    m_settled = AdvisorMerge::settledLine(m_rules);
    // Must be set before the first ask(); otherwise an early failure would count down from the
    // wrong number and end() would come at the wrong time or not at all.
    m_pending = int(m_batches.size());
    if (m_batches.empty()) {
        end();
        return;
    }
    for (int i = 0; i < int(m_batches.size()); ++i)
        ask(i);
}

void AdvisorRun::ask(int index)
{
    const Batch& b = m_batches[size_t(index)];
    QString prompt = m_in.cloudDrive ? *m_in.cloudDrive + QStringLiteral("\n\n") : QString();
    prompt += Prompts::cleanupPrompt(m_in.target, b.candidates, m_in.running.names(), m_settled);
    QFuture<QByteArray> answer =
        m_in.backend->complete(Prompts::advisorSystem(), prompt, Prompts::cleanupSchema(), QStringLiteral("medium"));
    // Kept so that cancel() can reach the request.
    m_requests.append(answer);
    watchAnswer(
        this, answer, [this, index](const QByteArray& bytes) { answered(index, bytes); },
        [this](const QString& sentence) {
            if (m_cancelled)
                return;
            failed(sentence);
            batchDone();
        });
}

void AdvisorRun::answered(int index, const QByteArray& bytes)
{
    if (m_cancelled)
        return;
    QString why;
    auto report = CleanupReport::decode(bytes, &why);
    // An unreadable answer costs only its own batch; the others carry on.
    if (!report) {
        failed(AIError::badOutput(why).description());
        batchDone();
        return;
    }
    // The risk check reads the items' subtrees: off the main thread, tree held shared.
    std::vector<std::pair<qint64, const FileNode*>> safe;
    const Batch& b = m_batches[size_t(index)];
    for (const CleanupReport::Item& it : report->items) {
        // An item's id is its row within this batch, not within the whole candidate list, so it
        // has to be checked against the batch size before it is used as an index.
        if (it.verdict == Verdict::Safe && it.id >= 0 && it.id < qint64(b.candidates.size()))
            safe.emplace_back(it.id, b.candidates[size_t(it.id)].node);
    }
    whenFinished(this,
                 QtConcurrent::run([safe, tree = m_in.tree, inspect = m_in.inspect] {
                     QHash<qint64, QString> notes;
                     std::shared_lock lock(tree->mutex());
                     for (const auto& [id, node] : safe) {
                         const RiskScan::Finding f = inspect(node, CleanAction::Trash);
                         // The id is entered even when there is no warning text, because merge()
                         // decides on the presence of the key, not on the note.
                         if (f.risk != Risk::Ok)
                             notes.insert(id, f.warnings.isEmpty() ? QString() : f.warnings.first());
                     }
                     return notes;
                 }),
                 [this, index, report = std::move(*report)](const QHash<qint64, QString>& notes) {
                     if (m_cancelled)
                         return;
                     merge(index, report, notes);
                     batchDone();
                 });
}

void AdvisorRun::merge(int index, const CleanupReport& report, const QHash<qint64, QString>& notes)
{
    const Batch& b = m_batches[size_t(index)];
    const QDateTime now = m_in.now();
    for (const CleanupReport::Item& it : report.items) {
        if (it.id < 0 || it.id >= qint64(b.candidates.size()))
            continue;  // the AI named a row this batch does not have
        const Candidate& c = b.candidates[size_t(it.id)];
        // Replaces an older answer for the same path; the size and time stored with it are what a
        // later run compares.
        m_store.answers.insert(c.path, {it.verdict, it.title, it.reason, it.action, it.expertCommand, c.node->size,
                                        now.toUTC()});
        Verdict verdict = it.verdict;
        QString reason = it.reason;
        if (verdict == Verdict::Safe && notes.contains(it.id)) {
            verdict = Verdict::Caution;
            reason += QStringLiteral(" Korvane double-checked: ") + notes.value(it.id);
        }
        m_answers.put(aiSuggestion(c, m_in.tree, verdict, it.title, reason, it.action, it.expertCommand)
                          .adjusted(m_in.running));
    }
    // Batch 0 has the final say on the summary, and others fill in only while there is none. If
    // batch 2 answers first its summary is shown, batch 1 then changes nothing, and batch 0
    // replaces it.
    if (index == 0 || !m_summary || m_summary->isEmpty()) {
        setSummary(report.summary);
        m_store.summary = report.summary;
    }
    // The whole batch is taken off, including rows the AI left out: 62 waiting items become 32
    // after a full batch.
    setCandidateCount(std::max(0, m_candidateCount - int(b.candidates.size())));
    Q_EMIT resultsReady(AdvisorMerge::list(m_answers, m_rules), true);
}

void AdvisorRun::failed(const QString& sentence)
{
    if (!m_firstError)
        m_firstError = sentence;
}

void AdvisorRun::batchDone()
{
    if (--m_pending == 0)
        end();
}

void AdvisorRun::end()
{
    if (m_cancelled)
        return;
    // Saved even when some batches failed, so the answers that did arrive are not asked for again
    // while they apply.
    m_in.saveAnswers(m_store);
    // Without batches no merge() has run, so this is what brings the built-in suggestions on
    // screen when nothing was remembered either.
    if (m_batches.empty())
        Q_EMIT resultsReady(AdvisorMerge::list(m_answers, m_rules), true);
    // One answer, remembered or new, is enough to hide a batch error; the error is passed on only
    // when the answer set is empty.
    if (!m_firstError || !m_answers.isEmpty())
        Q_EMIT finished(std::nullopt);
    else
        Q_EMIT finished(m_firstError);
}

void AdvisorRun::setCandidateCount(int count)
{
    // Stored before the signal, so a slot that calls candidateCount() reads the new value.
    m_candidateCount = count;
    Q_EMIT candidateCountChanged(count);
}

void AdvisorRun::setSummary(const std::optional<QString>& summary)
{
    m_summary = summary;
    Q_EMIT summaryChanged(summary);
}

}  // namespace korvane
