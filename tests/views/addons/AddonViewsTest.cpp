// The add-on screens on an offscreen display: the window's sidebar, routing
// and requests, importing; the page's switch and sections; the tab view's
// nodes, item rows and renders; the settings tab; the chat sheet's input;
// the folder sheet; and one whole path with the real runtime.
#include "AddonViewsTestSupport.h"
#include "model/addons/AddonExamples.h"
#include "model/scan/Fmt.h"
#include "model/state/InAppNotifications.h"
#include "model/trash/TrashState.h"
#include "views/addons/AddonApprovalSheet.h"
#include "views/addons/AddonPage.h"
#include "views/addons/AddonPageModel.h"
#include "views/addons/AddonTabView.h"
#include "views/addons/AddonTexts.h"
#include "views/addons/AddonsSettings.h"
#include "views/addons/AddonsView.h"
#include "views/addons/EditInClaudeCodeSheet.h"
#include "views/addons/MakeAddonModel.h"
#include "views/addons/MakeAddonSheet.h"
#include "views/shell/MultilineInput.h"
#include "views/style/EmptyState.h"
#include "views/style/ProgressLine.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <utime.h>

namespace korvane::test {
namespace {

// Widgets added to a shown layout show once the posted events ran.
QPushButton* viewsButton(QWidget* root, const QString& text)
{
    // Run before the search because a button added a moment ago would otherwise count as hidden
    // and be missed.
    settleEvents();
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    // Null also when a button with this text exists but is hidden, so waiting loops can use it to
    // ask whether the button is on screen yet.
    return nullptr;
}

// The whole text must match, not a part of it. Visibility is judged relative to root, so a label
// can count even if root itself is not shown, as long as nothing between them is hidden.
bool viewsShowsLabel(QWidget* root, const QString& text)
{
    settleEvents();
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->text() == text && l->isVisibleTo(root))
            return true;
    return false;
}

// Reads the accessible text of each row, headings included, in the order on screen. A position in
// this list is therefore the row's position in the sidebar.
QStringList sidebarTexts(AddonsView& view)
{
    QStringList out;
    for (int i = 0; i < view.sidebar()->count(); ++i)
        out << view.sidebar()->item(i)->data(Qt::AccessibleTextRole).toString();
    return out;
}

TEST(AddonsWindowView, SidebarRequestsAndImport)
{
    AddonFixture f;
    AddonsView view(*f.state);
    view.resize(960, 680);
    view.show();
    EXPECT_EQ(sidebarTexts(view), (QStringList{"Installed", "None yet", "Examples", "Color by Age", "Unity Caches",
                                               "Old Screenshots"}));
    // The "None yet" row has no flags at all, so it can be neither selected nor clicked like an
    // add-on.
    EXPECT_EQ(view.sidebar()->item(1)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(view.page(), nullptr);
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), QStringLiteral("Add-ons"));

    // The id is the same as that of the Unity Caches example, on purpose: the requests below must
    // tell the two apart by the "example:" prefix alone.
    Addon mine = plainAddon(QStringLiteral("unity-caches"));
    mine.name = QStringLiteral("My Unity");
    f.host().install(mine);
    // The first installed add-on takes the place of "None yet", so the Examples heading stays in
    // third position.
    EXPECT_EQ(sidebarTexts(view).mid(0, 3), (QStringList{"Installed", "My Unity", "Examples"}));

    // Requests: an example, an installed add-on, then a number and nothing clear it.
    auto request = [](const QVariant& object) {
        QVariantMap info;
        if (object.isValid())
            info.insert(QStringLiteral("object"), object);
        InAppNotifications::instance().post(*inAppEventFromRaw(QStringLiteral("korvane.selectAddon")), info);
    };
    request(QStringLiteral("example:unity-caches"));
    ASSERT_NE(view.page(), nullptr);
    EXPECT_TRUE(view.page()->model().isExample());
    EXPECT_EQ(view.page()->model().source().name, QStringLiteral("Unity Caches"));
    EXPECT_EQ(view.sidebar()->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("example:unity-caches"));
    request(QStringLiteral("unity-caches"));
    ASSERT_NE(view.page(), nullptr);
    EXPECT_FALSE(view.page()->model().isExample());
    EXPECT_EQ(view.page()->model().source().name, QStringLiteral("My Unity"));
    // A value that is not text cannot name an add-on, so it clears the selection instead of being
    // turned into the text "42".
    request(42);
    EXPECT_FALSE(view.selection());
    EXPECT_EQ(view.page(), nullptr);
    // Selects the add-on again first; otherwise the empty request after it would have nothing to
    // clear.
    request(QStringLiteral("unity-caches"));
    request(QVariant());
    EXPECT_EQ(view.page(), nullptr);

    // A clashing import is installed beside the first and selected.
    const QString file = home() + QStringLiteral("/shared.korvane-addon");
    // Same id, different code: this is what makes the import clash with the installed add-on.
    Addon shared = mine;
    shared.code = QStringLiteral("korv.log('shared');");
    writeFile(file, AddonFile::encode(shared));
    // Stands in for the file dialog, which would otherwise wait for a person.
    view.pickImportFile = [file] { return file; };
    viewsButton(&view, QStringLiteral("Import a .korvane-addon file\u2026"))->click();
    ASSERT_EQ(f.host().addons().size(), 2);
    // The import was added after the first one, so it is at index 1, and the selection follows it
    // under whatever id it was given.
    EXPECT_EQ(view.selection(), f.host().addons()[1].id);
    EXPECT_EQ(view.page()->model().source().code, shared.code);

    // A broken file: the alert, nothing installed, the selection stays.
    writeFile(home() + QStringLiteral("/bad.korvane-addon"), "{\"id\": 3}");
    view.pickImportFile = [] { return home() + QStringLiteral("/bad.korvane-addon"); };
    viewsButton(&view, QStringLiteral("Import a .korvane-addon file\u2026"))->click();
    ASSERT_NE(view.importAlert(), nullptr);
    EXPECT_EQ(view.importAlert()->windowTitle(), QStringLiteral("Couldn't import"));
    EXPECT_FALSE(view.importAlert()->text().isEmpty());
    EXPECT_EQ(f.host().addons().size(), 2);
    EXPECT_EQ(view.selection(), f.host().addons()[1].id);
    // Closes the alert before the test goes on to use the window beneath it.
    view.importAlert()->accept();

    // Deleting the selected add-on shows the empty state.
    viewsButton(view.page(), QStringLiteral("Delete"))->click();
    EXPECT_EQ(f.host().addons().size(), 1);
    EXPECT_EQ(view.page(), nullptr);
}

// A request made before the Add-ons window exists waits for it; one made
// while a window is open is that window's alone.
TEST(AddonsWindowView, ARequestBeforeTheWindowWaitsForIt)
{
    AddonFixture f;
    // Must run before the first request: no view exists yet to listen, so this is what catches the
    // requests and keeps them.
    AddonsView::keepSelectionRequests();
    auto request = [](const QVariant& object) {
        InAppNotifications::instance().post(*inAppEventFromRaw(QStringLiteral("korvane.selectAddon")),
                                            {{QStringLiteral("object"), object}});
    };
    request(QStringLiteral("example:color-by-age"));
    request(QStringLiteral("example:unity-caches"));  // the newest wins
    {
        // The inner scope ends the first window's life before the second is made. The kept request
        // is taken while the view is being built, so the selection is there before the window is
        // shown.
        AddonsView view(*f.state);
        EXPECT_EQ(view.selection(), QStringLiteral("example:unity-caches"));
        ASSERT_NE(view.page(), nullptr);
        EXPECT_EQ(view.page()->model().source().name, QStringLiteral("Unity Caches"));
        // Goes to the open window at once and must not be kept as well, or the next window would
        // open with it.
        request(QStringLiteral("example:old-screenshots"));
        EXPECT_EQ(view.selection(), QStringLiteral("example:old-screenshots"));
    }
    // Taken by the window that was open: the next window starts empty.
    AddonsView next(*f.state);
    EXPECT_FALSE(next.selection());
}

TEST(AddonPageView, SwitchAsksFirstAndSectionsShowTheAddon)
{
    AddonFixture f;
    HeldAI ai;
    f.host().makeBackend = ai.factory();
    // Commands make it High risk, so the switch has a serious question to ask; the code has two
    // lines that are not empty.
    Addon a = plainAddon(QStringLiteral("risky"), {AddonPermission::Commands}, QStringLiteral("a\n\nb\n"));
    a.name = QStringLiteral("Risky");
    f.host().install(a);
    for (int i = 1; i <= 73; ++i)
        f.host().appendLog(a.id, QStringLiteral("line %1").arg(i));

    AddonPage page(*f.state, {});
    QList<AddonTexts::TurnOnAlert> asked;
    bool agree = false;
    // Replaces the alert and answers with agree. It is captured by reference, so changing the
    // variable later changes the answer without setting the function again.
    page.askTurnOn = [&](const AddonTexts::TurnOnAlert& alert) {
        asked << alert;
        return agree;
    };
    // Hands the host's stored add-on back to the page after each change, so the switch can show
    // the new state. The add-on stays installed for the whole test, which is why first() is fine
    // here.
    QObject::connect(&f.host(), &AddonHost::addonsChanged, &page, [&] { page.setSource(f.host().addons().first(), false); });
    page.setSource(a, false);
    page.resize(700, 600);
    page.show();
    // Showing the page is enough to start it, since the add-on has no review yet.
    EXPECT_EQ(ai.open(true), 1);  // the automatic review
    EXPECT_TRUE(page.showsText(QStringLiteral("AI is reading the code\u2026")));
    EXPECT_EQ(page.codeTitle(), QStringLiteral("The code (2 lines)"));
    EXPECT_TRUE(page.logText().startsWith(QStringLiteral("line 24\n")));
    EXPECT_TRUE(page.logText().endsWith(QStringLiteral("\nline 73")));

    page.onSwitch()->click();  // Cancel
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].confirm, QStringLiteral("Turn On Anyway"));
    EXPECT_TRUE(asked[0].destructive);
    // The click had already moved the switch, so on refusal the page has to put it back; the host
    // was not touched.
    EXPECT_FALSE(page.onSwitch()->isChecked());
    EXPECT_FALSE(f.host().addons().first().enabled);
    agree = true;
    page.onSwitch()->click();
    EXPECT_TRUE(f.host().addons().first().enabled);
    EXPECT_TRUE(page.onSwitch()->isChecked());
    // The count of questions stays at 2, one for each of the two attempts to turn it on.
    page.onSwitch()->click();  // off never asks
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(f.host().addons().first().enabled);

    // The review failed: the orange sentence and "Try again".
    ai.fail(true, QStringLiteral("busy"));
    EXPECT_TRUE(page.showsText(QStringLiteral("The AI couldn't explain it: The AI service is busy or down right now. Try again later. (Error 500)")));
    ASSERT_NE(page.button(QStringLiteral("Try again")), nullptr);
    // Beside it, the way to the AI settings, where a missing or refused
    // connection is fixed.
    QPushButton* settings = page.button(QStringLiteral("AI settings\u2026"));
    ASSERT_NE(settings, nullptr);
    QVariantMap opened;
    // The connection is kept so that it can be cut right after the click; the receiving function
    // writes to a local variable and should hear about this one click alone.
    const auto watch = QObject::connect(&InAppNotifications::instance(), &InAppNotifications::posted,
                                        [&](InAppEvent e, const QVariantMap& info) {
                                            if (e == InAppEvent::OpenSettings)
                                                opened = info;
                                        });
    settings->click();
    QObject::disconnect(watch);
    // The event names the tab, so the settings open at the AI page and not wherever they were
    // last.
    EXPECT_EQ(opened.value(QStringLiteral("tab")).toString(), QStringLiteral("ai"));
    page.button(QStringLiteral("Try again"))->click();
    // The failed request is no longer open, so a count of 1 means that the button started a new
    // one.
    EXPECT_EQ(ai.open(true), 1);

    // Export: off, no folder path, the display name proposed.
    QString proposed;
    const QString target = home() + QStringLiteral("/out.korvane-addon");
    // Replaces the save dialog: it notes the name the page proposes and returns the path to write
    // to.
    page.askExportPath = [&](const QString& name) {
        proposed = name;
        return target;
    };
    page.button(QStringLiteral("Export\u2026"))->click();
    EXPECT_EQ(proposed, QStringLiteral("Risky.korvane-addon"));
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Read back from the disk, so this checks the file that was written and not just the bytes the
    // page made.
    EXPECT_FALSE(AddonFile::decode(out.readAll())->enabled);
}

TEST(AddonPageView, ExampleModeOffersOnlyInstall)
{
    AddonFixture f;
    QStringList selected;
    // The second argument is called with an add-on's id when the page wants it selected, here
    // after the install.
    AddonPage page(*f.state, [&](const QString& id) { selected << id; });
    page.setSource(AddonExamples::screenshots(), true);
    page.show();
    // There is no switch at all, not merely a disabled one: an example has to be installed before
    // it can be turned on.
    EXPECT_EQ(page.onSwitch(), nullptr);
    EXPECT_EQ(page.button(QStringLiteral("Delete")), nullptr);
    EXPECT_TRUE(page.showsText(QStringLiteral("What it's allowed to do")));
    page.button(QStringLiteral("Install"))->click();
    ASSERT_EQ(selected.size(), 1);
    // The id handed over is that of the new copy in the host, so the window can go straight to its
    // page.
    EXPECT_EQ(f.host().addons().first().id, selected.first());
}

TEST(AddonTabViewTest, NodesItemsAndHover)
{
    AddonFixture f;
    TreeBuilder b(QStringLiteral("/r"));
    b.file("shots/a.png", 3000);
    b.file("other.txt", 10);
    b.finish();
    f.show(b);
    // Adds the tab directly in the host without running any script, so the test decides what the
    // tab holds.
    f.host().addTab({QStringLiteral("t:one"), QStringLiteral("t"), QStringLiteral("Tester"), QStringLiteral("One"), {}, {}});
    AddonTabView view(*f.state, QStringLiteral("t:one"));
    view.resize(320, 500);
    view.show();
    // Nothing rendered yet: the spinner, and the footer.
    EXPECT_TRUE(viewsShowsLabel(&view, QStringLiteral("From the add-on \u201cTester\u201d")));

    AddonNode root;
    root.type = QStringLiteral("column");
    // Builds a node with a type and perhaps a text, and leaves the rest empty, so that the view's
    // defaults are what gets tested.
    auto node = [](const char* type, std::optional<QString> text = std::nullopt) {
        AddonNode n;
        n.type = QString::fromUtf8(type);
        n.text = text;
        return n;
    };
    root.children << node("image", QStringLiteral("A picture")) << node("button") << node("progress");
    // This path is not in the scanned tree, so its row has no file behind it; the other path leads
    // to a real node.
    AddonNode missing = node("item");
    missing.path = QStringLiteral("~/Downloads");
    AddonNode found = node("item");
    found.path = QStringLiteral("/r/shots/a.png");
    found.subtitle = QStringLiteral("Old");
    root.children << missing << found;
    f.host().setTabContent(QStringLiteral("t:one"), root);

    EXPECT_TRUE(viewsShowsLabel(&view, QStringLiteral("A picture")));
    // The node has no text, so the button falls back to the word "Button".
    QPushButton* button = viewsButton(&view, QStringLiteral("Button"));
    ASSERT_NE(button, nullptr);
    button->click();  // no action: nothing happens
    const QList<ProgressLine*> bars = view.findChildren<ProgressLine*>();
    ASSERT_EQ(bars.size(), 1);
    // The progress node carries no value and shows as 0 rather than being left out.
    EXPECT_EQ(bars.first()->value(), 0);

    const QList<AddonItemRow*> rows = view.findChildren<AddonItemRow*>();
    // The rows come in the order of the nodes: first the path that was not found, then the file.
    ASSERT_EQ(rows.size(), 2);
    AddonItemRow* none = rows[0];
    AddonItemRow* file = rows[1];
    EXPECT_EQ(none->file(), nullptr);
    // No title was given in either node. Without a file the row shows the path as it was written;
    // with one it shows the file's name.
    EXPECT_EQ(none->title(), QStringLiteral("~/Downloads"));
    EXPECT_EQ(file->title(), QStringLiteral("a.png"));
    EXPECT_EQ(file->file(), b.find(QStringLiteral("shots/a.png")));
    // The size comes from the scanned node, 3000 bytes, so the row without a file has none to
    // show.
    EXPECT_TRUE(viewsShowsLabel(file, Fmt::bytes(3000)));
    EXPECT_FALSE(viewsShowsLabel(none, Fmt::bytes(3000)));

    // Sent by hand, since no real pointer moves over the widgets here. The same two events can be
    // sent again to either row.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(none, &enter);
    // Entering a row without a file sets no hover, so the chart has nothing to highlight.
    EXPECT_EQ(f.state->hovered(), nullptr);
    QApplication::sendEvent(file, &enter);
    EXPECT_EQ(f.state->hovered(), file->file());
    QApplication::sendEvent(file, &leave);
    EXPECT_EQ(f.state->hovered(), nullptr);
    // Another view moved the hover on: leaving leaves it alone.
    QApplication::sendEvent(file, &enter);
    // Changed while the pointer still counts as over the row. On leaving, the row must clear the
    // hover only if it is still its own file.
    f.state->hovered.set(b.find(QStringLiteral("other.txt")));
    QApplication::sendEvent(file, &leave);
    EXPECT_EQ(f.state->hovered(), b.find(QStringLiteral("other.txt")));
    // A row without a file does nothing when clicked.
    QTest::mouseClick(none, Qt::LeftButton);
    EXPECT_EQ(f.state->hovered(), b.find(QStringLiteral("other.txt")));
}

TEST(AddonTabViewTest, RendersEachTimeItComesOnScreen)
{
    AddonFixture f;
    // The script counts its renders and logs each one, so the length of the log tells how often
    // the tab was drawn.
    f.install(QStringLiteral("tabby"), {AddonPermission::Ui}, QStringLiteral(R"JS(
let n = 0;
korv.addTab({ id: "t", title: "T", render: () => { n++; korv.log("render " + n); return [{ type: "text", text: "n=" + n }]; } });
)JS"));
    // The script runs apart from this thread of steps, so its tab appears after a while and must
    // be waited for.
    ASSERT_TRUE(waitUntil([&] { return !f.host().tabs().isEmpty(); }));
    const QString key = f.host().tabs().first().key;
    // Counted before the view exists, so that whatever was logged earlier is not taken for a
    // render caused by showing it.
    const int before = f.log(QStringLiteral("tabby")).size();
    AddonTabView view(*f.state, key);
    view.show();
    ASSERT_TRUE(f.waitLog(QStringLiteral("tabby"), before + 1));
    // Hiding and showing the same view must ask for a new render, not reuse the content from the
    // first time.
    view.hide();
    view.show();
    ASSERT_TRUE(f.waitLog(QStringLiteral("tabby"), before + 2));
    // Checks the start of the line and not its number, since the exact count does not matter here,
    // only that a render came last.
    EXPECT_TRUE(f.log(QStringLiteral("tabby")).last().startsWith(QStringLiteral("render ")));
}

TEST(AddonsSettingsView, SwitchesFollowTheHost)
{
    AddonFixture f;
    AddonsSettings tab(*f.state);
    tab.show();
    EXPECT_TRUE(tab.showsNone());
    EXPECT_NE(tab.openButton(), nullptr);
    // Installed while the tab is on screen, so the list must take the place of the empty notice
    // without being opened again.
    f.host().install(plainAddon(QStringLiteral("one")));
    f.host().install(plainAddon(QStringLiteral("two"), {AddonPermission::Commands}));
    EXPECT_FALSE(tab.showsNone());
    ASSERT_NE(tab.switchFor(QStringLiteral("one")), nullptr);
    // Looked up again for each click instead of being kept, because the rows may be rebuilt when
    // the host reports a change.
    tab.switchFor(QStringLiteral("one"))->click();
    EXPECT_TRUE(f.host().addons()[0].enabled);
    tab.switchFor(QStringLiteral("one"))->click();
    EXPECT_FALSE(f.host().addons()[0].enabled);
    // Switched elsewhere: shown here at once.
    f.host().setEnabled(QStringLiteral("two"), true);
    EXPECT_TRUE(tab.switchFor(QStringLiteral("two"))->isChecked());
    EXPECT_TRUE(viewsShowsLabel(&tab, QStringLiteral("No add-ons installed yet.")) == false);

    bool opened = false;
    // Once true it stays true, so another event posted after the expected one cannot undo the
    // result.
    QObject::connect(&InAppNotifications::instance(), &InAppNotifications::posted, &tab,
                     [&](InAppEvent e, const QVariantMap&) { opened = opened || e == InAppEvent::OpenAddons; });
    tab.openButton()->click();
    EXPECT_TRUE(opened);
}

TEST(MakeAddonSheetView, SendsWithTheButtonAndCtrlReturnOnly)
{
    AddonFixture f;
    HeldAI ai;
    f.host().makeBackend = ai.factory();
    QWidget host;
    host.resize(900, 800);
    host.show();
    MakeAddonSheet sheet(f.host(), std::nullopt, {}, &host);
    sheet.show();
    EXPECT_FALSE(sheet.sendButton()->isEnabled());
    // With no conversation yet there is nothing to edit, so the button is hidden and not just
    // disabled; it appears once a version exists.
    EXPECT_FALSE(sheet.editButton()->isVisibleTo(&sheet));
    // A suggestion fills the input, without the quotation marks on its button, and waits there:
    // the person can still change it before anything is sent.
    viewsButton(&sheet, QStringLiteral("\u201cColor the chart by how old files are\u201d"))->click();
    EXPECT_EQ(sheet.input()->text(), QStringLiteral("Color the chart by how old files are"));
    EXPECT_TRUE(ai.requests->isEmpty());
    // Spaces and a line break alone do not count as a message, so there is nothing to send.
    sheet.input()->setText(QStringLiteral("   \n"));
    EXPECT_FALSE(sheet.sendButton()->isEnabled());
    sheet.input()->setText(QStringLiteral("list logs"));
    EXPECT_TRUE(sheet.sendButton()->isEnabled());
    // Return by itself belongs to the text. It sends nothing, but may have changed what is in the
    // editor, which is why the text is set again before the next step.
    QTest::keyClick(sheet.input()->editor(), Qt::Key_Return);
    EXPECT_TRUE(ai.requests->isEmpty());
    sheet.input()->setText(QStringLiteral("list logs"));
    QTest::keyClick(sheet.input()->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(ai.requests->size(), 1);
    // Sending empties the input at once, before any answer has come.
    EXPECT_TRUE(sheet.input()->text().isEmpty());
    EXPECT_TRUE(viewsShowsLabel(sheet.conversation(), QStringLiteral("Working on it\u2026")));
    // False picks the request that makes the add-on and true the review that follows it. The order
    // matters, because there is no code to review until the first has been answered.
    ai.answer(false, HeldAI::generated(QStringLiteral("Logs"), {QStringLiteral("read"), QStringLiteral("files")}));
    // The second argument says whether the code does what its description says; false brings up
    // the warning checked below.
    ai.answer(true, HeldAI::reviewed(QStringLiteral("medium"), false));
    EXPECT_TRUE(viewsShowsLabel(sheet.conversation(), QStringLiteral("Logs \u00b7 version 1")));
    EXPECT_TRUE(viewsShowsLabel(sheet.conversation(), QStringLiteral("Can: see your scan, read and change files")));
    EXPECT_TRUE(viewsShowsLabel(sheet.conversation(), QStringLiteral("The code does more than its description says.")));
    EXPECT_TRUE(sheet.editButton()->isVisibleTo(&sheet));
    viewsButton(sheet.conversation(), QStringLiteral("Install & Try It"))->click();
    // This button installs and turns on in one step, unlike Install on an example's page, which
    // leaves the add-on off.
    EXPECT_TRUE(f.host().addons().first().enabled);
    EXPECT_TRUE(viewsShowsLabel(sheet.conversation(), QStringLiteral("Installed. Changes you ask for update it right away.")));
}

TEST(EditInClaudeCodeSheetView, ShowsTheFolderAndTheCommandAndReturnCloses)
{
    QWidget host;
    host.resize(800, 700);
    host.show();
    // The apostrophe and the space make this a path that the shell would split or misread if it
    // were not quoted.
    const QString folder = home() + QStringLiteral("/Korvane Add-ons/Bob's");
    EditInClaudeCodeSheet sheet(folder, &host);
    sheet.show();
    // The label shortens the home folder to a tilde, but the command keeps the full path: inside
    // single quotes the shell would not expand a tilde.
    EXPECT_EQ(sheet.pathLabel()->text(), QStringLiteral("~/Korvane Add-ons/Bob's"));
    EXPECT_EQ(sheet.command(), QStringLiteral("cd '") + home() + QStringLiteral("/Korvane Add-ons/Bob'\\''s' && claude"));
    // Return is sent to the sheet itself and must close it as accepted, not as cancelled.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

TEST(AddonsEndToEnd, OldScreenshotsFromItsExamplePageToTheTrash)
{
    AddonFixture f;
    // 40 days of 86400 seconds each, 3456000 seconds back, so both files count as old when the
    // add-on looks at them.
    const qint64 old = QDateTime::currentSecsSinceEpoch() - 40 * 86400;
    for (const char* name : {"Screenshot 2024-01-01.png", "Screen Recording 1.mov"}) {
        const QString path = home() + QStringLiteral("/Desktop/") + QString::fromUtf8(name);
        writeFile(path, QByteArray(2000, 'x'));
        // Access and modification time are both set back, as the files were written just now and
        // would otherwise look new.
        utimbuf t{old, old};
        utime(QFile::encodeName(path).constData(), &t);
    }
    // Its name looks like a screenshot, but its time is now. It must survive, which shows that age
    // is checked and not the name alone.
    writeFile(home() + QStringLiteral("/Desktop/Screenshot new.png"), "new");

    AddonsView view(*f.state);
    view.resize(960, 680);
    view.show();
    view.select(QStringLiteral("example:old-screenshots"));
    viewsButton(view.page(), QStringLiteral("Install"))->click();
    ASSERT_EQ(f.host().addons().size(), 1);
    const QString id = f.host().addons().first().id;
    // After the install the window moves from the example to the installed copy, so the switch
    // used below exists.
    EXPECT_EQ(view.selection(), id);
    // Agrees only to the plain wording. If the example were rated High, the button would say "Turn
    // On Anyway", this would refuse, and the check on enabled would fail.
    view.page()->askTurnOn = [](const AddonTexts::TurnOnAlert& alert) {
        return alert.confirm == QStringLiteral("Turn On");
    };
    view.page()->onSwitch()->click();
    ASSERT_TRUE(f.host().addons().first().enabled);

    // The scan comes after the add-on is on, so that it is running and can react to the result;
    // its tab shows up some time later.
    f.scan();
    ASSERT_TRUE(waitUntil([&] { return !f.host().tabs().isEmpty(); }));
    AddonTabView tab(*f.state, f.host().tabs().first().key);
    tab.show();
    // The tab exists before its first render is done, so the button has to be waited for and not
    // just looked up.
    ASSERT_TRUE(waitUntil([&] { return viewsButton(&tab, QStringLiteral("Move all to Trash")) != nullptr; }));
    EXPECT_TRUE(viewsShowsLabel(&tab, QStringLiteral("2 old screenshots")));
    viewsButton(&tab, QStringLiteral("Move all to Trash"))->click();
    // The click moves nothing yet: the script's wish to change files becomes a request that waits
    // for an answer.
    ASSERT_TRUE(waitUntil([&] { return f.host().approval().has_value(); }));
    // The tab rendered again while the question was open: both still listed.
    EXPECT_TRUE(waitUntil([&] { return viewsShowsLabel(&tab, QStringLiteral("2 old screenshots")); }));
    // Built directly from the waiting request, since this test has no main window that would show
    // the sheet.
    AddonApprovalSheet sheet(*f.state, *f.host().approval(), nullptr);
    sheet.allowButton()->click();
    // Once they are in the Trash, the tab renders again and lists none.
    EXPECT_TRUE(waitUntil([&] {
        return viewsShowsLabel(&tab, QStringLiteral("No old screenshots. Nice and tidy!"));
    }));
    // The Trash of the desktop standard lies under XDG_DATA_HOME, with the files themselves in
    // Trash/files.
    const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash/files/");
    EXPECT_TRUE(waitUntil([&] {
        // Waits for the end of the cleaning too, so that the checks below and the end of the test
        // do not come while files are still being moved.
        return QFileInfo::exists(trash + QStringLiteral("Screenshot 2024-01-01.png"))
            && QFileInfo::exists(trash + QStringLiteral("Screen Recording 1.mov")) && !f.state->trash().cleaning();
    }));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/Desktop/Screenshot 2024-01-01.png")));
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/Desktop/Screenshot new.png")));
}

}  // namespace
}  // namespace korvane::test
