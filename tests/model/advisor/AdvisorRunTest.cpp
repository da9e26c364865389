// The advisor run against a scripted AI: batches all sent at once, merged in
// the order they finish, counters and summaries, failures, stray and
// repeated row numbers, remembered answers and cancelling.
#include "support/QtPrinters.h"
#include "ScriptedBackend.h"
#include "model/advisor/AdvisorPrompts.h"
#include "model/advisor/Prompts.h"
#include "model/advisor/AdvisorRun.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// One row of an AI answer. The id is the row's number within its batch, not an index into the
// fixture's nodes: in a run over 65 files, id 0 of the second batch means nodes[30].
struct ReportRow {
    qint64 id;
    const char* verdict;
    QString title;
    const char* action = "trash";
};

// Builds a complete answer as the AI would send it. The reason is made from the title, so "Photos"
// gives "Because Photos" and tests can check reasons without spelling them out for each row.
QByteArray reportJson(const QString& summary, const QList<ReportRow>& rows)
{
    QJsonArray items;
    for (const ReportRow& r : rows) {
        items.append(QJsonObject{{"id", r.id},
                                 {"verdict", QString::fromLatin1(r.verdict)},
                                 {"title", r.title},
                                 {"reason", QStringLiteral("Because ") + r.title},
                                 {"action", QString::fromLatin1(r.action)},
                                 {"expert_command", QString()}});
    }
    return QJsonDocument(QJsonObject{{"summary", summary}, {"items", items}}).toJson(QJsonDocument::Compact);
}

// Everything a run told, in order.
struct RunRecord {
    // Candidates still without an answer: first the total, then what remains after remembered
    // answers and after each answered batch.
    QList<int> counts;
    // How many remembered answers were used. Zero is reported too.
    QList<int> remembered;
    QStringList summaries;
    QList<QList<Suggestion>> results;
    // The flag sent along with each list, at the same index as in `results`. It is false for the
    // list made from remembered answers and true for those that come later.
    QList<bool> keepChoices;
    // The outer value tells whether the run finished at all. The inner one is the error to show,
    // empty when there is none.
    std::optional<std::optional<QString>> finished;
    int signalsAfterCancel = 0;
};

class AdvisorRunTest : public ::testing::Test {
protected:
    AdvisorRunTest() : builder(home())
    {
        // Sizes differ, so the list order is fixed; all under the home folder.
        for (int i = 0; i < 65; ++i)
            nodes.push_back(builder.file(QStringLiteral("Stuff/item%1.bin").arg(i, 2, 10, QLatin1Char('0')),
                                         1000000 + i));
        builder.finish();
    }

    // Makes the first `count` nodes the candidates, which also sets the number of batches: 5 gives
    // one, 40 gives two, 65 gives three. The functions read the fixture's members when the run
    // calls them, so a test can still change `rules`, `stored` or `risky` until then.
    AdvisorRun::Inputs inputs(int count)
    {
        AdvisorRun::Inputs in;
        in.root = builder.root;
        in.tree = builder.tree;
        in.target = QStringLiteral("Home (~)");
        in.backend = std::make_shared<ScriptedBackend>(script);
        in.find = [this, count](FileNode*, const RunningApps&, const TreeHandle&) {
            CandidateFinder::Result r;
            for (int i = 0; i < count; ++i)
                r.candidates.push_back({nodes[size_t(i)], nodes[size_t(i)]->path(), nullptr});
            r.rules = rules;
            return r;
        };
        in.loadAnswers = [this] { return stored; };
        // Keeps the latest store and counts the saves, so a test can tell one save at the end from
        // one for each batch.
        in.saveAnswers = [this](const AIAnswerCache::Store& s) {
            saved = s;
            ++saves;
        };
        // A file not listed in `risky` gets an untouched finding, so the AI's verdict passes the
        // check unchanged.
        in.inspect = [this](const FileNode* n, CleanAction) {
            RiskScan::Finding f;
            if (risky.contains(n)) {
                f.risk = Risk::Warn;
                f.warnings << risky.value(n);
            }
            return f;
        };
        in.now = [] { return kNow; };
        return in;
    }

    // Copies each signal of the run into the record. Call it before start(), or early signals are
    // missed.
    void watch(AdvisorRun& run, RunRecord& rec)
    {
        // Called first in each handler, so a signal that comes after cancelling is counted
        // whichever one it is.
        const auto after = [&run, &rec] {
            if (run.isCancelled())
                ++rec.signalsAfterCancel;
        };
        QObject::connect(&run, &AdvisorRun::candidateCountChanged, &run, [&rec, after](int n) {
            after();
            rec.counts << n;
        });
        QObject::connect(&run, &AdvisorRun::rememberedChanged, &run, [&rec, after](int n) {
            after();
            rec.remembered << n;
        });
        QObject::connect(&run, &AdvisorRun::summaryChanged, &run, [&rec, after](const std::optional<QString>& s) {
            after();
            rec.summaries << s.value_or(QStringLiteral("<none>"));
        });
        QObject::connect(&run, &AdvisorRun::resultsReady, &run, [&rec, after](const QList<Suggestion>& l, bool keep) {
            after();
            rec.results << l;
            rec.keepChoices << keep;
        });
        QObject::connect(&run, &AdvisorRun::finished, &run, [&rec, after](const std::optional<QString>& e) {
            after();
            rec.finished = e;
        });
    }

    // Keeps the event loop going until the condition holds, for at most 20 seconds. It returns
    // false when time runs out, so the tests assert on it before they use what they waited for.
    static bool waitUntil(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, 20000);
    }

    // Finds an entry by its node, as titles and ids may change in the merge. The pointer leads
    // into `list` and is null when the node has no entry.
    static const Suggestion* entryFor(const QList<Suggestion>& list, const FileNode* node)
    {
        for (const Suggestion& s : list) {
            if (s.node == node)
                return &s;
        }
        return nullptr;
    }

    static inline const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0), Qt::UTC);
    TreeBuilder builder;
    std::vector<FileNode*> nodes;
    std::vector<Suggestion> rules;
    QHash<const FileNode*, QString> risky;
    // Shared by all the runs of one test, so call numbers go on counting from one run to the next
    // unless the test clears them.
    std::shared_ptr<BackendScript> script = std::make_shared<BackendScript>();
    // What a run loads. It is apart from `saved`, so one run's answers reach the next only when
    // the test copies them over.
    AIAnswerCache::Store stored;
    AIAnswerCache::Store saved;
    int saves = 0;
};

}  // namespace

TEST_F(AdvisorRunTest, SendsAllBatchesAtOnceAndMergesThemAsTheyFinish)
{
    AdvisorRun run(inputs(65));
    RunRecord rec;
    watch(run, rec);
    run.start();
    // No call has been answered yet, so three waiting calls prove that the batches do not wait for
    // each other.
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 3; }));
    for (const BackendCall& c : script->calls) {
        EXPECT_EQ(c.system, Prompts::advisorSystem());
        EXPECT_EQ(c.schema, Prompts::cleanupSchema());
        EXPECT_EQ(c.effort, QStringLiteral("medium"));
    }
    // Rows are numbered from 0 within each batch.
    EXPECT_TRUE(script->calls[0].prompt.contains(QStringLiteral("\n29 | ~/Stuff/item29.bin |")));
    // A batch holds 30 rows, so the node's index is 30 times the batch number plus the row: row 0
    // of batch 1 is item30, and row 4 of batch 2 is item64, the last of the 65.
    EXPECT_TRUE(script->calls[1].prompt.contains(QStringLiteral("\n0 | ~/Stuff/item30.bin |")));
    EXPECT_TRUE(script->calls[2].prompt.contains(QStringLiteral("\n4 | ~/Stuff/item64.bin |")));
    EXPECT_FALSE(script->calls[2].prompt.contains(QStringLiteral("\n5 | ")));

    // The batches are answered in the order 2, 0, 1, and each is waited for before the next. That
    // fixes the order of the signals checked below.
    script->answer(2, reportJson(QStringLiteral("From batch 2"), {{0, "safe", "Sixty"}}));
    ASSERT_TRUE(waitUntil([&] { return rec.results.size() == 1; }));
    script->answer(0, reportJson(QStringLiteral("From batch 0"), {{0, "caution", "Zero"}}));
    ASSERT_TRUE(waitUntil([&] { return rec.results.size() == 2; }));
    script->answer(1, reportJson(QStringLiteral("From batch 1"), {{0, "keep", "Thirty"}}));
    ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));

    // The first two values are the total and the total less no remembered answers. Batch 2 then
    // takes off 5, and batches 0 and 1 take off 30 each. Every answer names a single row, yet its
    // whole batch counts as answered.
    EXPECT_EQ(rec.counts, (QList<int>{65, 65, 60, 30, 0}));
    // Batch 0's summary replaces that of batch 2, but batch 1's, which arrives last, does not
    // replace it. Arrival alone does not decide which summary stands.
    EXPECT_EQ(rec.summaries, (QStringList{"From batch 2", "From batch 0"}));
    EXPECT_EQ(rec.keepChoices, (QList<bool>{true, true, true}));
    EXPECT_EQ(*rec.finished, std::nullopt);
    const QList<Suggestion>& last = rec.results.last();
    ASSERT_EQ(last.size(), 3);
    EXPECT_EQ(entryFor(last, nodes[60])->verdict, Verdict::Safe);
    EXPECT_EQ(entryFor(last, nodes[0])->verdict, Verdict::Caution);
    EXPECT_EQ(entryFor(last, nodes[30])->verdict, Verdict::Keep);
    // The row asked for "trash", the default in ReportRow. The keep verdict overrides it.
    EXPECT_EQ(entryFor(last, nodes[30])->action, CleanAction::None);
    EXPECT_EQ(entryFor(last, nodes[60])->source, Suggestion::Source::Ai);
    // One save for the whole run, not one for each batch.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(saved.summary, QStringLiteral("From batch 0"));
    EXPECT_EQ(saved.answers.size(), 3);
}

TEST_F(AdvisorRunTest, FailedBatchesLeaveTheirCandidatesUnansweredAndUncounted)
{
    AdvisorRun run(inputs(65));
    RunRecord rec;
    watch(run, rec);
    run.start();
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 3; }));
    script->fail(1, AIError::http(500, QStringLiteral("Server down")));
    // This is valid JSON, but the verdict is unknown and fields are missing. The batch then counts
    // as failed, just like the one with the server error.
    script->answer(0, R"({"summary":"x","items":[{"id":0,"verdict":"maybe"}]})");
    // Row 3 of the third batch is nodes[63].
    script->answer(2, reportJson(QString(), {{3, "safe", "Sixty-three"}}));
    ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
    EXPECT_EQ(*rec.finished, std::nullopt);  // one batch answered: no error shown
    // Only the answered batch of 5 is taken off: 65 - 5 = 60.
    EXPECT_EQ(rec.counts.last(), 60);
    // A failed batch sends no list of its own.
    ASSERT_EQ(rec.results.size(), 1);
    EXPECT_EQ(rec.results[0].size(), 1);
    EXPECT_EQ(saved.answers.keys(), QStringList{nodes[63]->path()});
}

TEST_F(AdvisorRunTest, EveryBatchFailingReportsTheFirstFailureUnlessSomethingWasRemembered)
{
    {
        AdvisorRun run(inputs(35));
        RunRecord rec;
        watch(run, rec);
        run.start();
        ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 2; }));
        // The second batch fails first on purpose, so the test can tell the first failure in time
        // from the failure of the first batch.
        script->fail(1, AIError::http(0, QStringLiteral("No network.")));
        // Waits until this failure has reached the run. If the next one were sent too early,
        // either could be handled first and the expected message would be a matter of luck.
        ASSERT_TRUE(waitUntil([&] { return script->calls[1].promise->future().isFinished(); }));
        settle();
        script->fail(0, AIError::http(529, QStringLiteral("Overloaded")));
        ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
        EXPECT_EQ(*rec.finished, QStringLiteral("Couldn't reach the AI: No network."));
        // The store is saved even when no batch was answered.
        EXPECT_EQ(saves, 1);
    }
    // Ten remembered answers: the failures stay silent and the answers stay.
    for (int i = 0; i < 10; ++i) {
        // Same size as the node and one day old, so these answers pass both the size and the age
        // check.
        stored.answers.insert(nodes[size_t(i)]->path(), {Verdict::Safe, QStringLiteral("Known"), QStringLiteral("Seen"),
                                                         CleanAction::Trash, QString(), nodes[size_t(i)]->size,
                                                         kNow.addDays(-1)});
    }
    stored.summary = QStringLiteral("Remembered summary");
    // Forgets the first run's calls, so that numbering starts at 0 again.
    script->calls.clear();
    AdvisorRun run(inputs(35));
    RunRecord rec;
    watch(run, rec);
    run.start();
    // Ten of the 35 are known, and the 25 left fit into one batch.
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 1; }));
    EXPECT_EQ(rec.remembered, QList<int>{10});
    EXPECT_EQ(rec.counts, (QList<int>{35, 25}));
    ASSERT_EQ(rec.results.size(), 1);
    // Marks the list that comes from remembered answers, before the AI has said anything.
    EXPECT_EQ(rec.keepChoices[0], false);
    EXPECT_EQ(rec.results[0].size(), 10);
    EXPECT_EQ(rec.summaries, QStringList{"Remembered summary"});
    script->fail(0, AIError::http(529, QStringLiteral("Overloaded")));
    ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
    EXPECT_EQ(*rec.finished, std::nullopt);
}

TEST_F(AdvisorRunTest, StrayAndRepeatedRowNumbers)
{
    risky.insert(nodes[1], QStringLiteral("It holds 40 photos."));
    AdvisorRun run(inputs(5));
    RunRecord rec;
    watch(run, rec);
    run.start();
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 1; }));
    // With five candidates only rows 0 to 4 exist. Rows 7 and -1 are dropped without failing the
    // batch, and for row 0 the later word counts.
    script->answer(0, reportJson(QStringLiteral("S"), {{7, "safe", "Stray"},
                                                   {-1, "safe", "Negative"},
                                                   {0, "safe", "First word"},
                                                   {0, "caution", "Second word"},
                                                   {1, "safe", "Photos"}}));
    ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
    const QList<Suggestion>& list = rec.results.last();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(entryFor(list, nodes[0])->title, QStringLiteral("Second word"));
    // The risk check disagrees with "safe": the person sees why.
    const Suggestion* photos = entryFor(list, nodes[1]);
    EXPECT_EQ(photos->verdict, Verdict::Caution);
    EXPECT_EQ(photos->reason, QStringLiteral("Because Photos Korvane double-checked: It holds 40 photos."));
    // The answer remembered is the AI's own.
    EXPECT_EQ(saved.answers.size(), 2);
    EXPECT_EQ(saved.answers.value(nodes[0]->path()).title, QStringLiteral("Second word"));
    EXPECT_EQ(saved.answers.value(nodes[1]->path()).verdict, Verdict::Safe);
    EXPECT_EQ(saved.answers.value(nodes[1]->path()).reason, QStringLiteral("Because Photos"));
    // Dated by the run's own clock, which later decides how long the answer may be reused.
    EXPECT_EQ(saved.answers.value(nodes[1]->path()).date, kNow);
}

TEST_F(AdvisorRunTest, AnAIKeepMakesABuiltInCleanupThePersonsCall)
{
    Suggestion builtIn;
    builtIn.id = QUuid::createUuid();
    builtIn.node = nodes[2];
    builtIn.tree = builder.tree;
    builtIn.verdict = Verdict::Safe;
    builtIn.title = QStringLiteral("Built-in title");
    builtIn.action = CleanAction::Trash;
    rules.push_back(builtIn);
    Suggestion other = builtIn;
    other.id = QUuid::createUuid();
    // Not among the five candidates, so the AI is never asked about it.
    other.node = nodes[40];
    rules.push_back(other);
    AdvisorRun run(inputs(5));
    RunRecord rec;
    watch(run, rec);
    run.start();
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 1; }));
    script->answer(0, reportJson(QStringLiteral("S"), {{2, "keep", "AI title"}}));
    ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
    const QList<Suggestion>& list = rec.results.last();
    // One entry for each built-in suggestion; the AI's keep changes one of them and adds none.
    ASSERT_EQ(list.size(), 2);
    const Suggestion* kept = entryFor(list, nodes[2]);
    EXPECT_EQ(kept->verdict, Verdict::Caution);
    EXPECT_EQ(kept->title, QStringLiteral("Built-in title"));
    // The changed entry is a new suggestion, so it does not carry on under the built-in id.
    EXPECT_NE(kept->id, builtIn.id);
    EXPECT_EQ(entryFor(list, nodes[40])->id, other.id);  // unanswered built-in entries stay as they are
}

TEST_F(AdvisorRunTest, KeepRulesRecordingAndRememberedAnswers)
{
    // A candidate a keep rule covers is neither asked nor counted.
    auto in = inputs(3);
    in.rules.push_back(UserRule::keep(nodes[1]->path(), QStringLiteral("Keep it")));
    {
        AdvisorRun run(in);
        RunRecord rec;
        watch(run, rec);
        run.start();
        ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 1; }));
        // Three candidates less the one the rule covers.
        EXPECT_EQ(rec.counts.first(), 2);
        EXPECT_FALSE(script->calls[0].prompt.contains(QStringLiteral("item01.bin")));
        // Rows are numbered after the kept item is left out, so row 1 is nodes[2] here and not
        // nodes[1].
        script->answer(0, reportJson(QStringLiteral("S"), {{0, "safe", "A"}, {1, "safe", "B"}}));
        ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
    }
    // Remembered answers are used unless the automation mode records.
    stored = saved;
    // While recording, the AI is asked again even though usable answers are stored, so the number
    // of remembered answers below is 0.
    in.recording = true;
    {
        AdvisorRun run(in);
        RunRecord rec;
        watch(run, rec);
        run.start();
        ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 2; }));
        EXPECT_TRUE(rec.remembered == QList<int>{0});
        // The script is shared with the first run, so this run's only call has number 1. It
        // answers row 0 and leaves out row 1.
        script->answer(1, reportJson(QStringLiteral("S2"), {{0, "caution", "A2"}}));
        ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
        EXPECT_EQ(saved.answers.value(nodes[0]->path()).title, QStringLiteral("A2"));  // still saved
    }
    in.recording = false;
    stored = saved;
    AdvisorRun run(in);
    RunRecord rec;
    watch(run, rec);
    run.start();
    ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
    EXPECT_EQ(script->calls.size(), 2);  // nothing new asked
    // One is "A2". The other is the first run's answer for nodes[2], which the recording run did
    // not repeat but still carried into what it saved.
    EXPECT_EQ(rec.remembered, QList<int>{2});
    // Two lists come even with nothing to ask: the remembered answers first, then the closing one.
    EXPECT_EQ(rec.keepChoices, (QList<bool>{false, true}));
    EXPECT_EQ(rec.summaries, QStringList{"S2"});
    EXPECT_EQ(*rec.finished, std::nullopt);
}

TEST_F(AdvisorRunTest, ARememberedAnswerCountsOnlyWhileFreshAndTheSizeHeld)
{
    // Through the real answer file: the first run stores, the second reuses.
    auto in = inputs(2);
    // Without these two functions the fixture's `stored` and `saved` play no part in this test.
    in.loadAnswers = {};
    in.saveAnswers = {};
    {
        AdvisorRun run(in);
        RunRecord rec;
        watch(run, rec);
        run.start();
        ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 1; }));
        script->answer(0, reportJson(QStringLiteral("S"), {{0, "safe", "A"}, {1, "safe", "B"}}));
        ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
    }
    // The size goes from 1,000,001 to 201,000,001 bytes, past both the 100 MB limit and the
    // quarter. item00 keeps its size and is 13 days old in the second run, one day inside the age
    // limit.
    nodes[1]->size += 200000000;  // grew far beyond a quarter
    in.now = [] { return kNow.addDays(13); };
    AdvisorRun run(in);
    RunRecord rec;
    watch(run, rec);
    run.start();
    // One call from each run, so number 1 is the second run's.
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 2; }));
    EXPECT_EQ(rec.remembered, QList<int>{1});
    EXPECT_TRUE(script->calls[1].prompt.contains(QStringLiteral("item01.bin")));
    EXPECT_FALSE(script->calls[1].prompt.contains(QStringLiteral("item00.bin")));
}

TEST_F(AdvisorRunTest, CancellingDropsEverythingThatFollows)
{
    AdvisorRun run(inputs(40));
    RunRecord rec;
    watch(run, rec);
    run.start();
    ASSERT_TRUE(waitUntil([&] { return script->calls.size() == 2; }));
    // One batch is merged before the cancel, so the run is stopped halfway with results already
    // shown.
    script->answer(0, reportJson(QStringLiteral("Before"), {{0, "safe", "A"}}));
    ASSERT_TRUE(waitUntil([&] { return rec.results.size() == 1; }));
    run.cancel();  // a new scan started
    // The waiting request itself is cancelled, rather than its answer merely being ignored.
    EXPECT_TRUE(script->calls[1].canceled());
    script->answer(1, reportJson(QStringLiteral("After"), {{0, "safe", "B"}}));
    // Gives a late signal the chance to arrive; without this the checks below would pass too
    // easily.
    settle();
    EXPECT_EQ(rec.signalsAfterCancel, 0);
    EXPECT_FALSE(rec.finished.has_value());
    // The batch merged before the cancel is not stored either, since the save belongs to the end
    // of a run.
    EXPECT_EQ(saves, 0);
}

TEST_F(AdvisorRunTest, NoCandidatesFinishesAtOnce)
{
    AdvisorRun run(inputs(0));
    RunRecord rec;
    watch(run, rec);
    run.start();
    ASSERT_TRUE(waitUntil([&] { return rec.finished.has_value(); }));
    // With nothing to ask, no request is sent, but the run still ends in the usual way: one list,
    // one save and a finish without an error.
    EXPECT_TRUE(script->calls.isEmpty());
    EXPECT_EQ(rec.keepChoices, QList<bool>{true});
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(*rec.finished, std::nullopt);
}
