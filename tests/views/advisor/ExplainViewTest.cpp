// "What is this?" beyond the answer's texts: the "Keep it from coming back"
// section as its probes answer (fixture files on disk), what its buttons
// hand on (the prevent sheet's proposal, the request for another AI, the
// Claude Code hand-off's failure), the Thunderbird box for a Trash or Junk
// folder; the growth rows in the activity tray; and the rows sliding into
// their group after a rule change made by a button.
#include "support/QtPrinters.h"
#include "../../model/advisor/ScriptedBackend.h"
#include "../../model/state/StateTestSupport.h"
#include "ai/AppSettings.h"
#include "model/advisor/AdvisorState.h"
#include "model/advisor/Explanation.h"
#include "model/advisor/Prevention.h"
#include "model/guards/GuardsState.h"
#include "model/insights/MailAccounts.h"
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/FeatureViews.h"
#include "views/advisor/CleanupPanel.h"
#include "views/advisor/CleanupPanelModel.h"
#include "views/advisor/CleanupRows.h"
#include "views/advisor/ExplainView.h"
#include "views/jobs/ActivityTray.h"
#include "views/style/Label.h"
#include "views/style/Popover.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The prevent sheet's slot as the application has it, for one test.
struct PreventSheetInstalled {
    // The member initialiser saves the present slot before the body overwrites it.
    explicit PreventSheetInstalled(bool on)
        : saved(FeatureViews::installed().preventSheet)
    {
        // Views only look at whether the slot is filled, so a function that creates no dialog is
        // enough to stand for an available sheet. The off case stores an empty function.
        FeatureViews::installed().preventSheet =
            on ? [](AppState&, FileNode*, QWidget*) -> QDialog* { return nullptr; } : decltype(saved)();
    }
    // Restored even when a failed ASSERT leaves the test early, as the slot is shared by the whole
    // process.
    ~PreventSheetInstalled() { FeatureViews::installed().preventSheet = saved; }
    decltype(FeatureViews::preventSheet) saved;
};

// Besides the state with its scripted AI, this records what the view hands to the outside: copied
// text, hand-offs and mailboxes. The hooks write into these members through this, so a view must
// not be used after its fixture is gone.
struct ExplainFixture {
    StateFakes fakes;
    std::shared_ptr<BackendScript> script = std::make_shared<BackendScript>();
    std::unique_ptr<AppState> state;
    TreeBuilder b{Fmt::home()};
    QStringList copied;
    QList<std::pair<QString, QString>> handoffs;
    // Empty means that the hand-off succeeds. The hook reads it at the time of the click, so a
    // test may change it while the view is open.
    std::optional<QString> handoffFails;
    QList<MailAccounts::Mailbox> shown;

    ExplainFixture()
    {
        StateServices s = fakeServices(fakes);
        s.makeBackend = scriptedFactory(script);
        state = std::make_unique<AppState>(s);
    }
    void start()
    {
        b.finish();
        state->setTree(b.tree, b.root);
    }
    // A view for the node, shown, with the AI's answer in and the probes done.
    std::unique_ptr<ExplainView> open(FileNode* node, const Explanation& answer)
    {
        // The hooks have to be in before the view is shown, and so does the spy: showing is what
        // starts the question and the probes, and a signal sent before the spy exists would be
        // missed.
        auto view = std::make_unique<ExplainView>(*state, node);
        ExplainView::Hooks hooks;
        hooks.copy = [this](const QString& text) { copied << text; };
        hooks.handoff = [this](const QString& prompt, const QString& path) {
            handoffs.append({prompt, path});
            return handoffFails;
        };
        // Reports that the folder could not be selected, which leads the view to the manual steps
        // for a Thunderbird that is already open.
        hooks.showMailbox = [this](const MailAccounts::Mailbox& box) {
            shown << box;
            return false;
        };
        view->setHooks(hooks);
        QSignalSpy probed(view.get(), &ExplainView::probed);
        // The number of calls so far is also the index of the next one. If it does not grow when
        // the view is shown, the node already has its answer, and the one passed in is ignored.
        const qsizetype calls = script->calls.size();
        view->show();
        // Asked once per item: an item asked before keeps its answer.
        if (script->calls.size() > calls)
            script->answer(calls, QJsonDocument(answer.toJson()).toJson());
        // An EXPECT and not an ASSERT, since gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. Synthetic nodes are not held to the
        // probed signal, as there is no file on disk to look at.
        EXPECT_TRUE(waitUntil([&] {
            const auto s = state->advisor().explanation(node);
            return s && s->kind == ExplainState::Kind::Loaded && (node->isSynthetic() || !probed.isEmpty());
        }));
        // Lets the view rebuild its sections from the answer and the probe before the test looks
        // for buttons and labels.
        spinEvents(20);
        return view;
    }
    static QString path(const QString& rel) { return Fmt::home() + QLatin1Char('/') + rel; }
};

// A complete answer with a Safe verdict. The defaults name no fix and no steps, so a test that
// wants the prevention section has to ask for it through these two arguments.
Explanation explainAnswer(const char* fix = "none", const char* prevent = "")
{
    Explanation e;
    e.title = QStringLiteral("Server log");
    e.whatItIs = QStringLiteral("A log file.");
    e.ifDeleted = QStringLiteral("Nothing breaks.");
    e.verdict = Verdict::Safe;
    e.action = CleanAction::Trash;
    e.preventFix = QString::fromUtf8(fix);
    e.prevent = QString::fromUtf8(prevent);
    return e;
}

// isHidden() is true for a label that was hidden itself, not for one whose window is not on
// screen. Texts can therefore be read from a view regardless of what covers it, and labels that
// were switched off are left out.
QStringList labelTexts(const QWidget& w)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>()) {
        if (!l->isHidden() && l->parent() && !l->text().isEmpty())
            out << l->text();
    }
    return out;
}

}  // namespace

// The opened value has three states: empty before the button is pressed, false when Thunderbird is
// open but the folder could not be selected, and true when it is selected. The steps get shorter
// as more has been done for the person.
TEST(MailEraseText, CommandsAndSentencesByKindAndState)
{
    struct Case {
        MailAccounts::Kind kind;
        std::optional<bool> opened;
        const char* text;
    } cases[] = {
        {MailAccounts::Kind::Trash, std::nullopt,
         "Korvane opens Thunderbird. There, right-click this account's Trash folder and choose Empty Trash. That "
         "deletes these emails for good, also on the mail server and your other devices, and Thunderbird frees the "
         "space here."},
        {MailAccounts::Kind::Junk, std::nullopt,
         "Korvane opens Thunderbird. There, right-click this account's Junk folder and choose Empty Junk. That "
         "deletes these emails for good, also on the mail server and your other devices, and Thunderbird frees the "
         "space here."},
        {MailAccounts::Kind::Junk, false,
         "Thunderbird is open, but Korvane couldn't select the folder. Right-click this account's Junk folder, then "
         "choose Empty Junk."},
        {MailAccounts::Kind::Trash, false,
         "Thunderbird is open, but Korvane couldn't select the folder. Right-click this account's Trash folder, then "
         "choose Empty Trash."},
        {MailAccounts::Kind::Trash, true,
         "Thunderbird is open with this folder selected. Right-click it and choose Empty Trash."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailEraseText::text(c.kind, c.opened), QString::fromUtf8(c.text));
    EXPECT_EQ(MailEraseText::command(MailAccounts::Kind::Junk), QStringLiteral("Empty Junk"));
    EXPECT_EQ(MailEraseText::command(MailAccounts::Kind::Trash), QStringLiteral("Empty Trash"));
}

TEST(ExplainViewPrevention, ATextFilesFixAppearsOnceItsProbeAnswersAndHandsOnAProposal)
{
    PreventSheetInstalled sheet(true);
    ExplainFixture f;
    // Both names end in .bin, so the name cannot settle whether the content is text. The sizes are
    // those of the scan; the files written to disk below are far smaller, and their first bytes
    // are what counts.
    FileNode* text = f.b.file("Stuff/data.bin", 60000000);
    FileNode* binary = f.b.file("Stuff/other.bin", 60000000);
    f.start();
    // Carriage return, tab and an escape sequence for colour are all in the sample on purpose:
    // ordinary logs contain them and have to pass as text.
    writeFile(ExplainFixture::path("Stuff/data.bin"), QByteArray("line of a log\r\n\tmore\x1b[0m\n").repeated(50));
    // The length of 9 is given because a QByteArray made from a plain C string would stop at the
    // zero byte: four letters, the zero, four letters.
    writeFile(ExplainFixture::path("Stuff/other.bin"), QByteArray("text\0more", 9).repeated(50));

    // Before the probe answers, "cap_file_size" does not fit: no section.
    auto early = std::make_unique<ExplainView>(*f.state, text);
    // Asks through the advisor and never shows this view, so the answer arrives while its probe
    // has not run. That isolates the moment in which the fix is proposed but not yet known to fit.
    f.state->advisor().explain(text);
    f.script->answer(0, QJsonDocument(explainAnswer("cap_file_size").toJson()).toJson());
    ASSERT_TRUE(waitUntil([&] { return f.state->advisor().explanation(text)->kind == ExplainState::Kind::Loaded; }));
    EXPECT_FALSE(early->button(QStringLiteral("Fix it for me\u2026")));
    EXPECT_FALSE(early->textLike());

    // The node was asked about above and keeps that answer, so opening it sends no second request;
    // what is new here is the probe.
    auto view = f.open(text, explainAnswer("cap_file_size"));
    EXPECT_TRUE(view->textLike());
    QPushButton* fix = view->button(QStringLiteral("Fix it for me\u2026"));
    ASSERT_TRUE(fix);
    EXPECT_TRUE(labelTexts(*view).contains(QStringLiteral("Keep it from coming back")));
    EXPECT_FALSE(view->button(QStringLiteral("Copy prompt for your AI")));  // no by-hand steps

    // The proposal is set before the node that opens the sheet.
    QStringList order;
    // The state announces a change by the address of the value, so comparing pointers shows which
    // of the two was set first.
    QObject::connect(f.state.get(), &StateNotifier::changed, view.get(), [&](const StateValueBase* which) {
        if (which == &f.state->guards().preventProposal)
            order << QStringLiteral("proposal");
        if (which == &f.state->guards().preventNode)
            order << QStringLiteral("node");
    });
    QSignalSpy dismissed(view.get(), &ExplainView::dismissRequested);
    fix->click();
    EXPECT_EQ(order, (QStringList{"proposal", "node"}));
    // The proposal is present but holds nothing besides its defaults: a text file's fix carries
    // neither days nor a setting.
    EXPECT_EQ(f.state->guards().preventProposal(), FixProposal{});
    EXPECT_EQ(f.state->guards().preventNode(), text);
    // Handing over to the prevent sheet closes the explanation, once per click.
    EXPECT_EQ(dismissed.size(), 1);

    // A zero byte in the head: no text, so the fix never fits.
    auto other = f.open(binary, explainAnswer("cap_file_size"));
    EXPECT_FALSE(other->textLike());
    EXPECT_FALSE(other->button(QStringLiteral("Fix it for me\u2026")));
}

// "What is this?" opens on "Asking AI what this is…"; when the answer, the
// prevention its probe allows, or the failure arrives, the popover grows so
// every part of it shows, its buttons included.
TEST(ExplainPopover, GrowsWithTheAnswerItsProbeAndTheFailure)
{
    // The slot has to be filled, since the loaded case waits for "Fix it for me…" and that button
    // is absent without a sheet.
    PreventSheetInstalled sheet(true);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "loaded");
        ExplainFixture f;
        FileNode* log = f.b.file("Games/server/latest.log", 60000000);
        f.start();
        writeFile(ExplainFixture::path("Games/server/latest.log"), QByteArray("[12:00] started\n").repeated(50));
        QWidget window;
        window.resize(700, 560);
        auto* anchor = new QPushButton(QStringLiteral("What is this?"), &window);
        anchor->move(600, 260);
        window.show();
        openExplanation(*f.state, log, anchor);
        auto* pop = window.findChild<Popover*>();
        ASSERT_TRUE(pop);
        auto* view = qobject_cast<ExplainView*>(pop->content());
        ASSERT_TRUE(view);
        // The request goes out by itself after opening, so the test waits for it before answering
        // call 0.
        ASSERT_TRUE(waitUntil([&] { return f.script->calls.size() == 1; }));
        spinEvents(20);
        // The height with just the waiting text, kept as the measure the later layout has to
        // exceed.
        const int loading = pop->height();

        // The button that is expected at the bottom: "Try again" or "Fix it for me…". The waits
        // below assign it inside their condition, so it is set as soon as the button exists.
        QPushButton* last = nullptr;
        if (fails) {
            // A status whose sentence is followed by the service's own message.
            f.script->fail(0, AIError::http(409, QStringLiteral("The AI service could not take the request and answered "
                                                                "with a long sentence about why, which goes on. ").repeated(3)));
            ASSERT_TRUE(waitUntil([&] { return (last = view->button(QStringLiteral("Try again"))) != nullptr; }));
            // Held to four lines, ending in "…" rather than mid-word.
            auto* why = view->findChild<ClampedLabel*>(QStringLiteral("explainFailure"));
            ASSERT_TRUE(why);
            EXPECT_TRUE(why->text().endsWith(QChar(0x2026))) << why->text().toStdString();
        } else {
            Explanation e = explainAnswer("cap_file_size", "Turn the server's log level down.");
            e.whyHere = QStringLiteral("The server appends a line for every event and never starts a new file.");
            // The answer alone is not enough for the button: the probe also has to find the file
            // on disk to be text, so the wait below covers two steps that arrive one after the
            // other.
            f.script->answer(0, QJsonDocument(e.toJson()).toJson());
            // The section appears once the file is found to be text.
            ASSERT_TRUE(waitUntil([&] { return (last = view->button(QStringLiteral("Fix it for me\u2026"))) != nullptr; }));
        }
        // The popover may need several layout passes, so events are spun inside the condition. It
        // holds once the popover has grown and the whole view fits into the scroll area's
        // viewport.
        ASSERT_TRUE(waitUntil([&] {
            spinEvents(5);
            return pop->height() > loading && view->height() <= pop->findChild<QScrollArea*>()->viewport()->height();
        }));
        EXPECT_FALSE(pop->scrolls());
        // The button sits several widgets deep, so its corner is mapped to the popover's
        // coordinates before the two rectangles are compared.
        const QRect shown = QRect(last->mapTo(pop, QPoint(0, 0)), last->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), pop->size()).contains(shown));
        // Closed here while the window and the state it refers to still exist; both go at the end
        // of the loop's turn.
        pop->close();
    }
}

// Covers the two ends of the section: a folder whose fix carries a number of days to the sheet,
// and a log file that keeps its written steps when no sheet is there.
TEST(ExplainViewPrevention, FoldersGetTheirDaysAndOnlyWhileTheSheetExists)
{
    ExplainFixture f;
    // file() returns the file's node, so its parent is the Downloads folder that the test is
    // about.
    FileNode* downloads = f.b.file("Downloads/old.zip", 90000000)->parent;
    FileNode* log = f.b.file("Games/logs/server.out", 80000000);
    f.start();
    // The probe looks at the real disk, so the folder has to exist there as well as in the tree.
    QDir().mkpath(ExplainFixture::path("Downloads"));
    writeFile(ExplainFixture::path("Games/logs/server.out"), "started\n");
    Explanation days = explainAnswer("clean_old_items", "Clear old downloads now and then.");
    days.preventDays = 30;
    {
        // The block ends the first guard before the second one starts, so the slot is back to its
        // saved value in between and both restore it in the right order.
        PreventSheetInstalled sheet(true);
        auto view = f.open(downloads, days);
        EXPECT_TRUE(view->folderOK());
        QPushButton* fix = view->button(QStringLiteral("Fix it for me\u2026"));
        ASSERT_TRUE(fix);
        fix->click();
        ASSERT_TRUE(f.state->guards().preventProposal());
        // The 30 days from the AI's answer travel unchanged into the proposal. Its setting stays
        // empty, as that belongs to another kind of fix.
        EXPECT_EQ(f.state->guards().preventProposal()->days, std::optional<int>(30));
        EXPECT_FALSE(f.state->guards().preventProposal()->setting);
    }
    // Without the sheet: a log-like file still shows its steps and the copy
    // button, but no "Fix it for me…".
    PreventSheetInstalled none(false);
    auto view = f.open(log, explainAnswer("none", "Lower the server's log level."));
    EXPECT_FALSE(view->button(QStringLiteral("Fix it for me\u2026")));
    EXPECT_TRUE(labelTexts(*view).contains(QStringLiteral("Lower the server's log level.")));
    ASSERT_TRUE(view->button(QStringLiteral("Copy prompt for your AI")));
}

// Follows one open view through its three ways to hand on the request: copying, a hand-off that
// fails, and one that succeeds. The view is never reopened, so it has to react to the settings as
// they change.
TEST(ExplainViewPrevention, CopyAndClaudeCodeHandOnTheRequest)
{
    PreventSheetInstalled sheet(false);
    ExplainFixture f;
    FileNode* cache = f.b.file("Stuff/cache.db", 70000000);
    f.start();
    // With "none" as the fix, the section rests on the written steps alone. That is why it offers
    // a prompt to hand on instead of a sheet.
    const Explanation answer = explainAnswer("none", "Turn off the cache in the app's settings.");
    auto view = f.open(cache, answer);
    QPushButton* copy = view->button(QStringLiteral("Copy prompt for your AI"));
    ASSERT_TRUE(copy);
    copy->click();
    spinEvents(20);
    // The expected text comes from the same function the view uses, so this checks that the right
    // item and answer go in, not the wording of the prompt.
    EXPECT_EQ(f.copied, QStringList{Prevention::aiPrompt(Prevention::itemOf(cache), answer)});
    EXPECT_TRUE(view->button(QStringLiteral("Copied")));
    EXPECT_FALSE(view->button(QStringLiteral("Copy prompt for your AI")));

    // Claude Code chosen with an executable tool: its button instead; a
    // failed hand-off shows its sentence and the popover stays.
    const QString tool = ExplainFixture::path("bin/claude");
    // A script on disk with the owner's execute bit, as the button is offered only for a tool that
    // could be run. It is never started: the hook takes the hand-off.
    writeFile(tool, "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // These settings belong to the process and not to the fixture, so the end of the test sets
    // them back for the tests that follow.
    AppSettings::shared().setCliPath(tool);
    AppSettings::shared().setBackend(AppSettings::Backend::Cli);
    spinEvents(20);
    QPushButton* claude = view->button(QStringLiteral("Fix with Claude Code"));
    ASSERT_TRUE(claude);
    // The button for copying gives way altogether, also in its "Copied" form.
    EXPECT_FALSE(view->button(QStringLiteral("Copied")));
    f.handoffFails = QStringLiteral("Terminal couldn't be opened.");
    QSignalSpy dismissed(view.get(), &ExplainView::dismissRequested);
    claude->click();
    spinEvents(20);
    ASSERT_EQ(f.handoffs.size(), 1);
    // The hook receives the prompt first and the path of the tool second.
    EXPECT_EQ(f.handoffs[0].second, tool);
    EXPECT_EQ(f.handoffs[0].first, Prevention::aiPrompt(Prevention::itemOf(cache), answer));
    EXPECT_TRUE(labelTexts(*view).contains(QStringLiteral("Terminal couldn't be opened.")));
    // After a failure the view has to stay open, or the sentence that explains it would vanish
    // with the popover.
    EXPECT_EQ(dismissed.size(), 0);
    // With the failure cleared, the same button succeeds and asks for the view to be closed. The
    // button is looked up again because the view may have been rebuilt to show the error.
    f.handoffFails.reset();
    view->button(QStringLiteral("Fix with Claude Code"))->click();
    EXPECT_EQ(dismissed.size(), 1);

    // The tool no longer executable: back to copying.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner);
    AppSettings::shared().setCliPath(QString());
    AppSettings::shared().setBackend(AppSettings::Backend::Auto);
}

TEST(ExplainViewPrevention, ASyntheticItemNeverShowsTheSectionNorActions)
{
    PreventSheetInstalled sheet(true);
    ExplainFixture f;
    f.start();
    // Made directly in the tree and appended to the root, since a synthetic entry stands for space
    // without a file behind it and must not get a path from the builder.
    FileNode* hidden = f.b.tree->makeNode(std::string_view("Hidden space"), 90000000, false, 0);
    hidden->setIsSynthetic(true);
    f.b.tree->appendChild(f.b.root, hidden);
    // The answer carries both a fix and written steps, either of which could bring up the section
    // for a real file. Their absence is therefore due to the node being synthetic.
    auto view = f.open(hidden, explainAnswer("cap_file_size", "Nothing to do."));
    EXPECT_FALSE(labelTexts(*view).contains(QStringLiteral("Keep it from coming back")));
    EXPECT_FALSE(view->button(QStringLiteral("Fix it for me\u2026")));
    EXPECT_FALSE(view->button(QStringLiteral("Copy prompt for your AI")));
}

TEST(ExplainViewMail, AThunderbirdTrashFolderGetsTheBoxAndTheManualStepsAfterOpening)
{
    PreventSheetInstalled sheet(false);
    // Written before the fixture exists, so the mail accounts can be found from the start. The
    // relative Path is resolved from the folder of profiles.ini, which makes the profile
    // ~/.thunderbird/ab.default, the same folder as in the paths below.
    writeFile(Fmt::home() + QStringLiteral("/.thunderbird/profiles.ini"),
              "[Profile0]\nName=default\nIsRelative=1\nPath=ab.default\nDefault=1\n");
    ExplainFixture f;
    const QString rel = QStringLiteral(".thunderbird/ab.default/ImapMail/imap.example.com/Junk");
    FileNode* junk = f.b.file(rel, 40000000);
    FileNode* inbox = f.b.file(".thunderbird/ab.default/ImapMail/imap.example.com/INBOX", 40000000);
    f.start();
    Explanation answer = explainAnswer();
    // Keep on purpose: the box is about erasing mail inside Thunderbird and has to appear even
    // when the AI advises against deleting the file.
    answer.verdict = Verdict::Keep;
    auto view = f.open(junk, answer);
    EXPECT_TRUE(labelTexts(*view).contains(QStringLiteral("Free it in Thunderbird")));
    // Nothing has been opened yet, so the text is the first of the three, with its warning about
    // the mail server and other devices.
    EXPECT_TRUE(labelTexts(*view).contains(MailEraseText::text(MailAccounts::Kind::Junk, std::nullopt)));
    QPushButton* open = view->button(QStringLiteral("Open in Thunderbird"));
    ASSERT_TRUE(open);
    open->click();
    spinEvents(20);
    ASSERT_EQ(f.shown.size(), 1);
    EXPECT_EQ(f.shown[0].name, QStringLiteral("Junk"));
    // The hook reported that the folder was not selected, so the false variant with the manual
    // steps replaces the first text, and the button that led there is gone.
    EXPECT_TRUE(labelTexts(*view).contains(MailEraseText::text(MailAccounts::Kind::Junk, false)));
    EXPECT_FALSE(view->button(QStringLiteral("Open in Thunderbird")));

    // The inbox lies in the same account folder as the junk file, so what decides is the kind of
    // mailbox and not the place.
    auto other = f.open(inbox, answer);  // not a Trash or Junk folder
    EXPECT_FALSE(labelTexts(*other).contains(QStringLiteral("Free it in Thunderbird")));
}

// A growth holds the path, the size before, the size now and the date of the first measurement.
// The name is the last part of the path, while the detail names the folder around it.
TEST(GrowthRowTexts, NamePlaceAndAmount)
{
    const QDateTime since(QDate(2026, 3, 4), QTime(12, 0));
    // The parent of ~/.cache is the home folder itself, so the place shrinks to a lone "~".
    const Growth inHome{Fmt::home() + QStringLiteral("/.cache"), 1000, 5000, since};
    const Growth deeper{Fmt::home() + QStringLiteral("/Projects/app/build"), 0, 2000000, since};
    const Growth outside{QStringLiteral("/var/lib/docker"), 100, 300, since};
    EXPECT_EQ(CleanupPanelModel::growthName(deeper), QStringLiteral("build"));
    // The amount is the difference of the two sizes, here 2,000,000 - 0.
    EXPECT_EQ(CleanupPanelModel::growthAmount(deeper), QStringLiteral("+") + Fmt::bytes(2000000));
    // Formatted by the same helper as the text under test, so the expectation holds whatever date
    // format is in use.
    const QString date = Fmt::abbreviatedDate(since.date());
    EXPECT_EQ(CleanupPanelModel::growthDetail(inHome),
              Fmt::bytes(1000) + QStringLiteral(" \u2192 ") + Fmt::bytes(5000) + QStringLiteral(" since ") + date +
                  QStringLiteral(" \u00B7 ~"));
    EXPECT_TRUE(CleanupPanelModel::growthDetail(deeper).endsWith(QStringLiteral(" \u00B7 ~/Projects/app")));
    EXPECT_TRUE(CleanupPanelModel::growthDetail(outside).endsWith(QStringLiteral(" \u00B7 /var/lib")));
    // No date known: no dangling "since".
    const Growth undated{QStringLiteral("/var/lib/docker"), 100, 300, {}};
    EXPECT_EQ(CleanupPanelModel::growthDetail(undated),
              Fmt::bytes(100) + QStringLiteral(" \u2192 ") + Fmt::bytes(300) + QStringLiteral(" \u00B7 /var/lib"));
}

// The detail of a growth row never breaks a path at a "/" ("· /" over
// "home/ann", "/var/" over "lib/docker"): the figures and the place share a
// line, the place cut in its middle with "…" when it doesn't fit; when too
// little of it would stay, the place takes a line of its own, cut there.
TEST(GrowthRowTexts, TheDetailCutsThePlaceInItsMiddleNeverAtASlash)
{
    const QDateTime since(QDate(2026, 3, 4), QTime(12, 0));
    const QString parent = QStringLiteral("/var/lib/docker/overlay2/3f9c1d2e7a/merged/usr/share");
    const Growth deep{parent + QStringLiteral("/locale"), 100, 9000000, since};
    const QFontMetrics metrics(Theme::font(TextStyle::caption));
    const QString whole = CleanupPanelModel::growthDetail(deep);
    // Everything up to and including the separator: the 3 covers the space, the dot and the space
    // after it. What follows in the full text is the place.
    const QString figures = whole.left(whole.indexOf(QStringLiteral(" \u00B7 ")) + 3);
    const int figuresW = metrics.horizontalAdvance(figures);
    // The widths are derived from the measured text instead of fixed pixels, so each case keeps
    // its meaning with whatever font the machine provides. The narrowest gives half of what the
    // figures need, so their own line has to be shortened too.
    const struct {
        int width;
        int lines;
        bool cut;  // the place shows with "…"
    } cases[] = {
        {metrics.horizontalAdvance(whole) + 10, 1, false},
        {figuresW * 2, 1, true},       // room beside the figures
        {figuresW + 60, 2, true},      // too little room: a line of its own
        {figuresW / 2, 2, true},       // not even the figures fit
    };
    for (const auto& c : cases) {
        const QString text = CleanupPanelModel::growthDetailFitted(deep, metrics, c.width);
        SCOPED_TRACE(text.toStdString());
        const QStringList lines = text.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), c.lines);
        // Whatever was cut, no line may be wider than allowed; otherwise the label would wrap it
        // and could break the path at a slash after all.
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width);
        // On one line the place starts right after the figures; on two it is the whole second
        // line.
        const QString place = c.lines == 1 ? lines[0].mid(figures.size()) : lines[1];
        if (c.lines == 1)
            EXPECT_TRUE(lines[0].startsWith(figures));
        EXPECT_EQ(place.contains(QChar(0x2026)), c.cut);
        EXPECT_TRUE(place.startsWith(QLatin1Char('/')));  // the start of the path stays
        // With "…" this is the part after it. Without one, indexOf gives -1 and mid(0) returns the
        // whole place, so the uncut case passes through the same check.
        const QString end = place.mid(place.indexOf(QChar(0x2026)) + 1);
        EXPECT_TRUE(parent.endsWith(end));  // and so does its end
    }
}

// The same cutting as above, now with the width the row really gives its label and not one chosen
// by the test.
TEST(GrowthRowView, ADeepPlaceIsCutInItsMiddleInANarrowRow)
{
    ExplainFixture f;
    f.start();
    const Growth deep{QStringLiteral("/var/lib/docker/overlay2/3f9c1d2e7a/merged/usr/share/locale"), 100, 9000000,
                      QDateTime::currentDateTime()};
    GrowthRow row(*f.state, deep);
    row.resize(300, row.sizeHint().height());
    row.show();
    // Runs the pending layout and resize events, since the label can fit its text only once it has
    // its final width.
    QCoreApplication::processEvents();
    auto* detail = row.findChild<QLabel*>(QStringLiteral("growthDetail"));
    ASSERT_TRUE(detail);
    const QStringList lines = detail->text().split(QLatin1Char('\n'));
    EXPECT_LE(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_LE(detail->fontMetrics().horizontalAdvance(line), detail->contentsRect().width());
    EXPECT_TRUE(lines.last().contains(QChar(0x2026))) << detail->text().toStdString();
    // What was cut from the row stays available in full in the tooltip.
    EXPECT_EQ(detail->toolTip(), CleanupPanelModel::growthDetail(deep));
}

TEST(GrowthRowView, TheTrayShowsOneRowPerEntryWithButtonsOnlyForFoldersInTheScan)
{
    ExplainFixture f;
    // The parent of the file is the yarn folder, which is the node that the first growth entry
    // refers to by path.
    FileNode* cache = f.b.file(".cache/yarn/pkg.tgz", 9000000)->parent;
    f.start();
    const Growth kept{cache->path(), 1000, 9000000, QDateTime::currentDateTime()};
    // The scan is rooted at home, so this path has no node there. Its row can tell that the folder
    // grew but has nothing to explain, show or stop.
    const Growth gone{QStringLiteral("/var/lib/docker"), 1000, 9000000, QDateTime::currentDateTime()};
    f.state->guards().growth.set({kept, gone});

    {
        PreventSheetInstalled sheet(true);
        ActivityTray tray(*f.state);
        const QList<GrowthRow*> rows = tray.findChildren<GrowthRow*>();
        ASSERT_EQ(rows.size(), 2);
        // The order of the rows is not taken for granted; the one in the scan is recognised by its
        // growth entry.
        GrowthRow* inScan = rows[0]->growth() == kept ? rows[0] : rows[1];
        GrowthRow* outOfScan = inScan == rows[0] ? rows[1] : rows[0];
        // The three accessors return null for a button that the row does not have, so this expects
        // each of them to be missing.
        EXPECT_FALSE(outOfScan->explainButton() || outOfScan->showButton() || outOfScan->stopButton());
        ASSERT_TRUE(inScan->explainButton() && inScan->showButton() && inScan->stopButton());
        EXPECT_EQ(inScan->stopButton()->text(), QStringLiteral("Stop it growing\u2026"));
        inScan->showButton()->click();
        // "Show" points at the folder through the shared hover, the same value that the chart and
        // the lists follow.
        EXPECT_EQ(f.state->hovered(), cache);
        inScan->stopButton()->click();
        EXPECT_EQ(f.state->guards().preventNode(), cache);
    }
    PreventSheetInstalled none(false);
    // The sheet's slot is empty by now, and a row built in that state goes without the stop button
    // while the other two stay.
    GrowthRow row(*f.state, kept);
    EXPECT_TRUE(row.explainButton() && row.showButton());
    EXPECT_FALSE(row.stopButton());
}

// Four changes to one panel, two with sliding and two without. The state counts the rule changes
// that came from a button, and slidingRows() tells how many rows are moving after the next
// rebuild.
TEST(CleanupPanelMotion, RowsSlideInAfterAButtonsRuleChangeOnly)
{
    ExplainFixture f;
    FileNode* a = f.b.file("Caches/a", 3000000);
    FileNode* c = f.b.file("Caches/c", 2000000);
    f.start();
    Suggestion sa;
    sa.id = QUuid::createUuid();
    sa.node = a;
    sa.tree = f.b.tree;
    sa.verdict = Verdict::Safe;
    sa.title = QStringLiteral("a");
    sa.action = CleanAction::Trash;
    // Copied from the first suggestion for its verdict, action and tree. The id has to be
    // replaced, or both rows would share their tick and identity.
    Suggestion sc = sa;
    sc.id = QUuid::createUuid();
    sc.node = c;
    sc.title = QStringLiteral("c");
    f.state->advisor().setSuggestions({sa, sc});
    CleanupPanel panel(*f.state);
    // Unfolded, so that a row arriving in the kept group is really in the list and can slide.
    panel.setFolds(true, true, true);
    // The first build slides nothing, although all its rows are new.
    EXPECT_EQ(panel.slidingRows(), 0);

    // "Always keep": the row arrives in the kept group.
    const int before = f.state->advisor().animatedRuleChanges();
    f.state->advisor().keep(f.state->advisor().suggestions().first());
    EXPECT_EQ(f.state->advisor().animatedRuleChanges(), before + 1);
    panel.rebuildNow();
    // One and not two: the rows that merely move up to close the gap do not count as sliding.
    EXPECT_EQ(panel.slidingRows(), 1);
    // A redraw for another reason slides nothing (once the slide settled:
    // the rows that stay are the same rows).
    spinEvents(Motion::springMs + 100);
    f.state->advisor().selected.set({});
    panel.rebuildNow();
    EXPECT_EQ(panel.slidingRows(), 0);

    // "Show again": back in its group, sliding.
    const auto rule = CleanupPanelModel::keepingRule(f.state->advisor().userRules(), a->path(), a->mtime);
    ASSERT_TRUE(rule);
    f.state->advisor().removeRule(*rule);
    panel.rebuildNow();
    EXPECT_EQ(panel.slidingRows(), 1);
    spinEvents(Motion::springMs + 100);

    // A rule from a sentence changes the list without the spring.
    const int counted = f.state->advisor().animatedRuleChanges();
    // Uses addRule, the way a rule written as a sentence comes in, and not keep(). The rule is of
    // the same kind, so the missing slide is due to the way it was added.
    f.state->advisor().addRule(UserRule::keep(c->path(), QStringLiteral("Keep my c")));
    EXPECT_EQ(f.state->advisor().animatedRuleChanges(), counted);
    panel.rebuildNow();
    EXPECT_EQ(panel.slidingRows(), 0);
    // Confirms that the rule did take effect: c has moved to the kept items, it just did so
    // without the animation.
    EXPECT_EQ(f.state->advisor().kept().size(), 1);
}
