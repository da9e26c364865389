/*
 * Drives ItemExplainer against a scripted backend, so that each test decides when and how a
 * request ends. A call to explain() shows up in script->calls, answer() or fail() replies to it by
 * its index there, and settle() follows before the result is checked. StateLog listens to the
 * changed signal and turns the states into words, which lets a test compare a whole history at
 * once. The script is shared between the fixture and the backend factory, so both see the same
 * calls.
 */
#include "support/QtPrinters.h"
#include "ScriptedBackend.h"
#include "model/advisor/AdvisorPrompts.h"
#include "model/advisor/Explanation.h"
#include "model/advisor/ItemExplainer.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Encodes a real Explanation, so the text keeps matching what the decoder expects. Only the title
// varies, which is enough to tell one answer from another in the log.
QByteArray answerJson(const QString& title)
{
    Explanation e;
    e.title = title;
    e.whatItIs = QStringLiteral("Downloaded installers.");
    e.ifDeleted = QStringLiteral("Nothing breaks.");
    e.verdict = Verdict::Safe;
    e.action = CleanAction::Trash;
    return QJsonDocument(e.toJson()).toJson(QJsonDocument::Compact);
}

// Every state an item went through, in order, as short words.
struct StateLog {
    // The connection keeps a pointer to this log and a reference to the explainer, so the log must
    // not be copied or moved and has to exist for as long as signals can arrive.
    explicit StateLog(ItemExplainer& ex, const FileNode* node)
    {
        QObject::connect(&ex, &ItemExplainer::changed, &ex, [this, &ex, node] {
            // The state is read back through the public lookup at each signal, so the log records
            // what a listener would see at that moment.
            const auto s = ex.explanation(node);
            if (!s)
                words << QStringLiteral("gone");
            else if (s->kind == ExplainState::Kind::Loading)
                words << QStringLiteral("loading");
            else if (s->kind == ExplainState::Kind::Loaded)
                words << QStringLiteral("loaded:") + s->explanation->title;
            else
                words << QStringLiteral("failed:") + s->failure;
        });
    }
    QStringList words;
};

class ItemExplainerTest : public ::testing::Test {
protected:
    ItemExplainerTest() : builder(QStringLiteral("/home/p"))
    {
        file = builder.file(QStringLiteral("Downloads/setup.deb"), 300000000);
        // Called after the last node has been added, here and in the key test below.
        builder.finish();
    }
    TreeBuilder builder;
    FileNode* file = nullptr;
    std::shared_ptr<BackendScript> script = std::make_shared<BackendScript>();
};

}  // namespace

TEST_F(ItemExplainerTest, KeysArePathsAndSyntheticNames)
{
    TreeBuilder b(QStringLiteral("/"));
    FileNode* hidden = b.dir(QStringLiteral("Hidden space"));
    FileNode* purgeable = b.file(QStringLiteral("Hidden space/Purgeable"), 10);
    FileNode* other = b.file(QStringLiteral("Elsewhere/Purgeable"), 10);
    // Nodes marked synthetic get a key made from their name instead of a path.
    hidden->setIsSynthetic(true);
    purgeable->setIsSynthetic(true);
    other->setIsSynthetic(true);
    b.finish();
    EXPECT_EQ(ItemExplainer::key(file), QStringLiteral("/home/p/Downloads/setup.deb"));
    EXPECT_EQ(ItemExplainer::key(purgeable), QStringLiteral("synthetic:Purgeable"));
    // The folder plays no part in a synthetic key, so two such nodes with the same name have equal
    // keys wherever they sit.
    EXPECT_EQ(ItemExplainer::key(other), ItemExplainer::key(purgeable));
}

TEST_F(ItemExplainerTest, OneRequestPerItemUntilForced)
{
    ItemExplainer ex(scriptedFactory(script));
    StateLog log(ex, file);
    ex.explain(file, false);
    ex.explain(file, false);  // the panel opened again while the answer is coming
    // The second call came while the first was still loading and must not send another request.
    // The ASSERT guards the indexing below.
    ASSERT_EQ(script->calls.size(), 1);
    EXPECT_EQ(script->calls[0].system, Prompts::explainSystem());
    EXPECT_EQ(script->calls[0].prompt, Prompts::explainPrompt(file));
    EXPECT_EQ(script->calls[0].schema, Prompts::explainSchema());
    EXPECT_EQ(script->calls[0].effort, QStringLiteral("low"));

    script->answer(0, answerJson(QStringLiteral("First")));
    settle();
    // A loaded answer is kept, so asking without force sends nothing and the count stays at one.
    ex.explain(file, false);
    EXPECT_EQ(script->calls.size(), 1);

    ex.explain(file, true);  // "Try again"
    ASSERT_EQ(script->calls.size(), 2);
    script->answer(1, answerJson(QStringLiteral("Second")));
    settle();
    // Four entries for four calls to explain(): the two that sent nothing also gave no signal.
    EXPECT_EQ(log.words, (QStringList{"loading", "loaded:First", "loading", "loaded:Second"}));
}

// Unlike a loaded answer, a failure does not block the next request, even without force. The test
// goes through a service error, an unreadable answer and then a good one.
TEST_F(ItemExplainerTest, FailuresAreAskedAgain)
{
    ItemExplainer ex(scriptedFactory(script));
    StateLog log(ex, file);
    ex.explain(file, false);
    script->fail(0, AIError::http(529, QStringLiteral("Overloaded")));
    settle();
    ex.explain(file, false);
    ASSERT_EQ(script->calls.size(), 2);
    // This is valid JSON, but the title is a number, so the failure comes from decoding and not
    // from the service.
    script->answer(1, "{\"title\": 3}");
    settle();
    ex.explain(file, false);
    ASSERT_EQ(script->calls.size(), 3);
    script->answer(2, answerJson(QStringLiteral("Installer")));
    settle();
    // Three rounds give "loading" and a result each, so the results stand at indexes 1, 3 and 5.
    ASSERT_EQ(log.words.size(), 6);
    EXPECT_EQ(log.words[1], QStringLiteral("failed:The AI service is busy or down right now. Try again later. (Error 529)"));
    // Only the start is compared, because the rest is the decoder's own reason.
    EXPECT_TRUE(log.words[3].startsWith(QStringLiteral("failed:Could not read the AI's answer: ")));
    EXPECT_EQ(log.words[5], QStringLiteral("loaded:Installer"));
}

TEST_F(ItemExplainerTest, WithoutAIItFailsAtOnceAndSendsNothing)
{
    auto attempts = std::make_shared<int>(0);
    ItemExplainer ex(unconfiguredFactory(attempts, QStringLiteral("Choose an AI in Settings.")));
    StateLog log(ex, file);
    ex.explain(file, false);
    ex.explain(file, false);
    // Each call tries the factory again, so an earlier refusal is not remembered.
    EXPECT_EQ(*attempts, 2);
    // No "loading" comes first, since without a backend there is nothing to wait for.
    EXPECT_EQ(log.words, (QStringList{"failed:Choose an AI in Settings.", "failed:Choose an AI in Settings."}));
}

TEST_F(ItemExplainerTest, ACloudDriveScanPutsItsParagraphFirst)
{
    const QString paragraph = QStringLiteral("This scan is the person's cloud drive.");
    // The second argument supplies extra context for a node. Its two parts travel differently: the
    // paragraph goes in front of the prompt, while the notes are handed to explainPrompt().
    ItemExplainer ex(scriptedFactory(script), [&](const FileNode*) {
        ItemExplainer::Context c;
        c.cloudDrive = paragraph;
        c.notes.cloud = QStringLiteral("Synced by the provider.");
        return c;
    });
    ex.explain(file, false);
    ASSERT_EQ(script->calls.size(), 1);
    Prompts::ExplainNotes notes;
    notes.cloud = QStringLiteral("Synced by the provider.");
    // A blank line separates the paragraph from the usual prompt, which is otherwise unchanged.
    EXPECT_EQ(script->calls[0].prompt, paragraph + QStringLiteral("\n\n") + Prompts::explainPrompt(file, notes));
}

TEST_F(ItemExplainerTest, ResetForgetsEverythingAndDropsLateAnswers)
{
    ItemExplainer ex(scriptedFactory(script));
    ex.explain(file, false);
    // The reset happens while request 0 is still open, so both the stored state and the pending
    // answer have to be dealt with.
    ex.reset();
    EXPECT_FALSE(ex.explanation(file));
    // The old request is answered only now. If this answer were stored, an explanation from before
    // the reset would show up after it.
    script->answer(0, answerJson(QStringLiteral("Late")));
    settle();
    EXPECT_FALSE(ex.explanation(file));
    ex.explain(file, false);  // the new scan asks again
    // The count reaches two, so the dropped request does not make the item look as if it were
    // still loading.
    EXPECT_EQ(script->calls.size(), 2);
}
