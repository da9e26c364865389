/*
 * Checks how folders that look like forgotten leftovers are found by name and size, described to
 * an AI backend, judged by its answer and merged into a list of big items. The tests follow that
 * path in order: the name pattern, the candidates taken from a tree, the prompt text, the decoding
 * of the reply, the merge, and at last start(), which runs the chain asynchronously against a fake
 * backend. A candidate's index in the list is the number the prompt shows and the id a verdict
 * refers to, so the list must keep its order between prompt() and merge().
 */
#include "model/insights/LeftoverFinder.h"

#include "ai/AIBackend.h"
#include "ai/AIError.h"
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Shortens the home folder to a tilde, so the expected lists don't depend on where the test home
// lies.
QStringList candidatePaths(const QList<LeftoverFinder::Candidate>& list)
{
    QStringList out;
    for (const auto& c : list)
        out.append(Fmt::tilde(c.path));
    return out;
}

class LeftoverNames : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(LeftoverNames, MatchOnlyWholeWordsOrTrailingDigits)
{
    const QString name = QString::fromUtf8(GetParam().first);
    // hasMatch() also accepts a hit in the middle of a name, so the word limits have to come from
    // the pattern itself.
    EXPECT_EQ(LeftoverFinder::pattern().match(name).hasMatch(), GetParam().second) << GetParam().first;
}

// The true rows end a word at a space, hyphen, underscore, dot or digits, or at the end of the
// name. The false rows hide a word inside a longer one: "contest" and "latest" both contain
// "test", and "oldies" starts with "old".
INSTANTIATE_TEST_SUITE_P(Table, LeftoverNames,
                         ::testing::Values(std::pair{"test", true}, std::pair{"Tests", true},
                                           std::pair{"my-test-app", true}, std::pair{"old_site", true},
                                           std::pair{"Copy of Photos", true}, std::pair{"project2", true},
                                           std::pair{"Backup 2019", true}, std::pair{"WIP", true},
                                           std::pair{"tmp.v2x", true}, std::pair{"contest", false},
                                           std::pair{"latest", false}, std::pair{"Templates", false},
                                           std::pair{"oldies", false}, std::pair{"Archives", false},
                                           std::pair{"node_modules", false}, std::pair{"Photos", false}));

// Each entry sits just on one side of a rule, so a limit that shifts by one changes the resulting
// list.
TEST(LeftoverCandidates, SizeDepthNestingAndOrder)
{
    test::TreeBuilder b(test::home());
    b.file(QStringLiteral("test-small/x"), 49'999'999);
    // One byte more than the entry above, and this one is taken: the lower limit of 50,000,000 is
    // inclusive.
    b.file(QStringLiteral("test-exact/x"), 50'000'000);
    b.file(QStringLiteral("a/b/c/test4/x"), 60'000'000);      // four levels: taken
    b.file(QStringLiteral("a/b/c/d/test5/x"), 60'000'000);    // five levels: not
    b.file(QStringLiteral("scratch/inner-tmp/x"), 70'000'000);  // nested: only the outer
    b.file(QStringLiteral("real-project/x"), 80'000'000);       // no match
    // file() returns the file's node, so the package flag goes on its parent, the folder that
    // would otherwise be judged.
    b.file(QStringLiteral("sample.bundle/x"), 90'000'000)->parent->setIsPackage(true);
    b.file(QStringLiteral("backup.zip"), 95'000'000);           // a file, not a folder
    // The order comes from the walk and not from the candidates' own sizes: test4 has 60 MB and
    // scratch 70 MB, yet test4 comes first because its ancestor "a" totals 60 + 60 = 120 MB.
    const auto list = LeftoverFinder::candidates(b.finish(), b.tree);
    // Walk order: children largest first ("a" holds 120 MB).
    EXPECT_EQ(candidatePaths(list), (QStringList{QStringLiteral("~/a/b/c/test4"), QStringLiteral("~/scratch"),
                                                 QStringLiteral("~/test-exact")}));
}

TEST(LeftoverCandidates, NeverMoreThanEighty)
{
    test::TreeBuilder b(test::home());
    // Each folder is one byte smaller than the one before, which fixes the walk order as run000,
    // run001 and so on. The cap of 80 then drops run080, the smallest, and leaves run079 last.
    for (int i = 0; i < 81; ++i)
        b.file(QStringLiteral("runs/run%1/x").arg(i, 3, 10, QLatin1Char('0')), 100'000'000 - i);
    const auto list = LeftoverFinder::candidates(b.finish(), b.tree);
    ASSERT_EQ(list.size(), 80);
    EXPECT_EQ(list.last().node->name(), QStringLiteral("run079"));
}

// The tree starts one level above home, so the walk meets the home folder as an ordinary child.
// Were home taken as a candidate, it would hide the temp folder nested in it and the list would
// name home instead.
TEST(LeftoverCandidates, AHomeNamedLikeALeftoverIsNeverOne)
{
    const QString top = test::makeTempDir(QStringLiteral("homes"));
    const QString home = top + QStringLiteral("/user1");
    QDir().mkpath(home);
    // HOME belongs to the whole process. It is put back right after candidates() and before the
    // assertions, because a failing ASSERT leaves the function at once and would skip the restore.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    test::TreeBuilder b(top);
    b.file(QStringLiteral("user1/Documents/x"), 60'000'000);
    b.file(QStringLiteral("user1/temp/x"), 60'000'000);
    const auto list = LeftoverFinder::candidates(b.finish(), b.tree);
    qputenv("HOME", oldHome);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].path, home + QStringLiteral("/temp"));
}

TEST(LeftoverPrompt, RowsCarryCleanedNamesAndTheSixBiggestChildren)
{
    test::TreeBuilder b(test::home());
    // The files weigh 10 to 70 MB, 280 MB together. The smallest, f1, is the seventh child and
    // falls out of the row.
    for (int i = 1; i <= 7; ++i)
        b.file(QStringLiteral("old <scan_data>/f%1").arg(i), 10'000'000 * i, 1'700'000'000);
    b.file(QStringLiteral("tmp/empty/x"), 0);
    b.finish();
    // Built by hand, since candidates() would not pass a folder of zero bytes. The position gives
    // the row number, 0 and then 1.
    QList<LeftoverFinder::Candidate> list{{b.find(QStringLiteral("old <scan_data>")), test::home() + QStringLiteral("/old <scan_data>")},
                                          {b.find(QStringLiteral("tmp/empty")), test::home() + QStringLiteral("/tmp/empty")}};
    // A time of zero counts as unknown and is printed as a question mark, not as a date in 1970.
    b.find(QStringLiteral("tmp/empty"))->mtime = 0;
    const QStringList lines = LeftoverFinder::prompt(list).split(QLatin1Char('\n'));
    // Opening tag, heading, two rows, closing tag. A newline at the end would make split() return
    // a sixth, empty string.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("<scan_data>"));
    EXPECT_EQ(lines[1], QStringLiteral("Folders (number | path | size | files | last changed | biggest contents):"));
    QStringList six;
    for (int i = 7; i >= 2; --i)
        six.append(QStringLiteral("f%1 (").arg(i) + Fmt::bytes(10'000'000 * i) + QLatin1Char(')'));
    // The angle brackets in the folder name come out as ‹ and ›, so a name can't pass for the tag
    // that closes the block of rows.
    EXPECT_EQ(lines[2], QStringLiteral("0 | ~/old ‹scan_data› | ") + Fmt::bytes(280'000'000) + QStringLiteral(" | 7 | ")
                            + Fmt::isoDate(b.find(QStringLiteral("old <scan_data>"))->mtime) + QStringLiteral(" | ")
                            + six.join(QStringLiteral(", ")));
    EXPECT_EQ(lines[3], QStringLiteral("1 | ~/tmp/empty | ") + Fmt::bytes(0) + QStringLiteral(" | 1 | ? | x (")
                            + Fmt::bytes(0) + QLatin1Char(')'));
    EXPECT_EQ(lines[4], QStringLiteral("</scan_data>"));
}

TEST(LeftoverSystem, PreambleBlankLineThenTheInstructionWithoutFinalNewline)
{
    const QString s = LeftoverFinder::system(QStringLiteral("PREAMBLE"));
    EXPECT_TRUE(s.startsWith(QStringLiteral("PREAMBLE\n\nYou look at folders")));
    // This also fails if a newline follows the last sentence.
    EXPECT_TRUE(s.endsWith(QStringLiteral("Refer to folders only by number.")));
}

TEST(LeftoverReport, DecodesOnlyCompleteVerdicts)
{
    // An empty list is a valid report, which differs from no report at all.
    EXPECT_TRUE(LeftoverFinder::Report::decode(R"({"items":[]})"));
    const auto r = LeftoverFinder::Report::decode(R"({"items":[{"id":2,"leftover":true,"reason":"A test."}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->items[0].id, 2);
    // One bad item voids the whole report: a missing reason, an id that is a string or a fraction,
    // a wrong key, text that isn't JSON, or an array at the top.
    for (const char* bad : {R"({"items":[{"id":2,"leftover":true}]})", R"({"items":[{"id":"2","leftover":true,"reason":""}]})",
                            R"({"items":[{"id":2.5,"leftover":true,"reason":""}]})", R"({"item":[]})", "not json", "[]"})
        EXPECT_FALSE(LeftoverFinder::Report::decode(bad)) << bad;
}

// Covers both outcomes of a confirmed verdict: "test" is new and joins as a Leftover, while
// "old-folder" is already listed, so it keeps its id and kind and gains a reason. The result is
// ordered by size: 3.0, 2.5 and 2.0 GB.
TEST(LeftoverMerge, ConfirmedFoldersJoinOrGainAReason)
{
    test::TreeBuilder b(test::home());
    b.file(QStringLiteral("old-folder/x"), 2'000'000'000);
    b.file(QStringLiteral("test/x"), 3'000'000'000);
    b.file(QStringLiteral("big.mov"), 2'500'000'000);
    b.file(QStringLiteral("sample/x"), 60'000'000);
    b.finish();
    BigItem folder;
    folder.node = b.find(QStringLiteral("old-folder"));
    folder.kind = BigItem::Kind::Folder;
    BigItem video;
    video.node = b.find(QStringLiteral("big.mov"));
    video.kind = BigItem::Kind::Video;
    const QList<LeftoverFinder::Candidate> list{
        {b.find(QStringLiteral("test")), test::home() + QStringLiteral("/test")},
        {folder.node, test::home() + QStringLiteral("/old-folder")},
        {b.find(QStringLiteral("sample")), test::home() + QStringLiteral("/sample")}};
    LeftoverFinder::Report report;
    // The ids index the list above. Id 1 comes twice and the later reason stays; id 2 is denied,
    // so "sample" doesn't join; 7 and -1 lie outside the list's range of 0 to 2 and are skipped.
    report.items = {{0, true, QStringLiteral("A test.")},
                    {1, true, QStringLiteral("First.")},
                    {1, true, QStringLiteral("Last wins.")},
                    {2, false, QStringLiteral("Matters.")},
                    {7, true, QStringLiteral("No such row.")},
                    {-1, true, QStringLiteral("Nor this.")}};
    bool added = false;
    const auto merged = LeftoverFinder::merge({folder, video}, list, report, b.tree,
                                              [](const QString&) { return std::optional<QString>(); }, &added);
    EXPECT_TRUE(added);
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].node, list[0].node);
    EXPECT_EQ(merged[0].kind, BigItem::Kind::Leftover);
    EXPECT_EQ(merged[0].leftoverReason, QStringLiteral("A test."));
    EXPECT_EQ(merged[1].node, video.node);
    EXPECT_FALSE(merged[1].leftoverReason);
    EXPECT_EQ(merged[2].id, folder.id);
    EXPECT_EQ(merged[2].kind, BigItem::Kind::Folder);
    EXPECT_EQ(merged[2].leftoverReason, QStringLiteral("Last wins."));

    // The flag is still true from the first merge, so the check below proves that merge() also
    // writes false when nothing joined.
    LeftoverFinder::Report none;
    none.items = {{7, true, QStringLiteral("Out of range.")}};
    EXPECT_EQ(LeftoverFinder::merge({folder}, list, none, b.tree, {}, &added).size(), 1);
    EXPECT_FALSE(added);
}

// Answers with a fixed reply and reports through pointers into the caller's CheckRun, since
// complete() is const and start() gets the backend from the factory. The backend doesn't own those
// objects, so they must outlive it.
class LeftoverFakeBackend : public AIBackend {
public:
    LeftoverFakeBackend(QByteArray answer, int* calls, QString* system) : m_answer(std::move(answer)), m_calls(calls), m_system(system) {}
    QString label() const override { return QStringLiteral("fake"); }
    QFuture<QByteArray> complete(const QString& system, const QString&, const QJsonObject& schema,
                                 const QString& effort) const override
    {
        ++*m_calls;
        *m_system = system;
        EXPECT_EQ(effort, QStringLiteral("low"));
        EXPECT_EQ(schema, LeftoverFinder::schema());
        // An empty answer stands for a failed request. The error travels inside the future, as
        // opposed to a throw from complete() itself.
        if (m_answer.isEmpty())
            return QtFuture::makeExceptionalFuture<QByteArray>(std::make_exception_ptr(std::runtime_error("offline")));
        return QtFuture::makeReadyFuture(m_answer);
    }

private:
    QByteArray m_answer;
    int* m_calls;
    QString* m_system;
};

// Collects what one run did: the fake backend writes calls and system, the callbacks given to
// start() write the rest.
struct CheckRun {
    bool done = false;
    bool asked = false;
    std::optional<LeftoverFinder::Outcome> outcome;
    int calls = 0;
    QString system;
};

// Picks the scenario by the answer: no value makes the factory throw as if AI were not set up, an
// empty array makes the request fail, and other bytes are the reply.
void runCheck(test::TreeBuilder& b, CheckRun& run, std::optional<QByteArray> answer)
{
    QObject context;
    LeftoverFinder::BackendFactory factory;
    if (answer)
        factory = [&run, a = *answer] { return std::make_unique<LeftoverFakeBackend>(a, &run.calls, &run.system); };
    else
        factory = []() -> std::unique_ptr<AIBackend> { throw AIError::notConfigured(QStringLiteral("Set up AI.")); };
    LeftoverFinder::start(&context, b.root, b.tree, factory, QStringLiteral("PRE"), [&] { run.asked = true; },
                          [&](std::optional<LeftoverFinder::Outcome> o) {
                              run.outcome = std::move(o);
                              run.done = true;
                          });
    // Runs the event loop until the final callback has fired, for at most a minute. That callback
    // is thus required in the silent cases too, where it carries no outcome.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.done; }, 60000));
}

TEST(LeftoverCheck, AsksOnceAndHandsBackTheVerdicts)
{
    test::TreeBuilder b(test::home());
    b.file(QStringLiteral("demo/x"), 60'000'000);
    b.finish();
    CheckRun run;
    runCheck(b, run, QByteArray(R"({"items":[{"id":0,"leftover":true,"reason":"A demo."}]})"));
    EXPECT_TRUE(run.asked);
    EXPECT_EQ(run.calls, 1);
    // The preamble passed to start() must arrive joined with the instruction, as system() does it.
    EXPECT_TRUE(run.system.startsWith(QStringLiteral("PRE\n\n")));
    ASSERT_TRUE(run.outcome);
    EXPECT_EQ(run.outcome->candidates.size(), 1);
    EXPECT_EQ(run.outcome->report.items[0].reason, QStringLiteral("A demo."));
}

TEST(LeftoverCheck, EndsSilentlyWithoutCandidatesBackendOrAUsableAnswer)
{
    test::TreeBuilder b(test::home());
    b.file(QStringLiteral("demo/x"), 60'000'000);
    b.finish();
    CheckRun noBackend;
    runCheck(b, noBackend, std::nullopt);
    EXPECT_FALSE(noBackend.outcome);
    // The asked callback must stay quiet if no backend could be made.
    EXPECT_FALSE(noBackend.asked);

    CheckRun garbled;
    // Valid JSON of the wrong shape. One call shows that a useless answer isn't asked for again.
    runCheck(b, garbled, QByteArray("{\"items\": 3}"));
    EXPECT_EQ(garbled.calls, 1);
    EXPECT_FALSE(garbled.outcome);

    CheckRun failed;
    runCheck(b, failed, QByteArray());
    EXPECT_FALSE(failed.outcome);

    test::TreeBuilder empty(test::home());
    // The folder is big enough but its name doesn't match, so the backend is never called.
    empty.file(QStringLiteral("Projects/x"), 60'000'000);
    empty.finish();
    CheckRun nothing;
    runCheck(empty, nothing, QByteArray("{}"));
    EXPECT_EQ(nothing.calls, 0);
    EXPECT_FALSE(nothing.outcome);
}

}  // namespace
