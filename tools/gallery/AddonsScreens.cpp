// The add-on screens: the Add-ons window empty and with add-ons and
// examples, an add-on's page (low risk reviewed, high risk, the review
// running, the review failed, an example), the chat with two answers, the
// Claude Code folder sheet, the approval sheet for a file and a command, an
// add-on's tab in the side panel and the Add-ons settings tab. Everything
// lives in a throw-away home folder; the AI is a stand-in.
#include "Gallery.h"

#include "ai/AIBackend.h"
#include "ai/AIError.h"
#include "ai/AddonAI.h"
#include "app/RealServices.h"
#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"
#include "views/addons/AddonApprovalSheet.h"
#include "views/addons/AddonPage.h"
#include "views/addons/AddonTabsPanel.h"
#include "views/addons/AddonsSettings.h"
#include "views/addons/AddonsView.h"
#include "views/addons/EditInClaudeCodeSheet.h"
#include "views/addons/MakeAddonModel.h"
#include "views/addons/MakeAddonSheet.h"
#include "views/results/SidePanel.h"
#include "views/shell/SingleWindow.h"
#include "views/style/Label.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// How the stand-in AI answers: at once with canned answers, never, or with a failure.
enum class GalleryAI { Answers, Silent, Fails };

class AddonsGalleryBackend : public AIBackend {
public:
    explicit AddonsGalleryBackend(GalleryAI mode) : m_mode(mode) {}
    QString label() const override { return QStringLiteral("gallery"); }
    QFuture<QByteArray> complete(const QString& system, const QString& prompt, const QJsonObject&,
                                 const QString&) const override
    {
        // Keeps unanswered promises alive: destroying a started QPromise that never finished
        // cancels its future, and the caller would see an end instead of a wait.
        static QList<std::shared_ptr<QPromise<QByteArray>>> silent;
        auto promise = std::make_shared<QPromise<QByteArray>>();
        promise->start();
        if (m_mode == GalleryAI::Silent) {
            silent << promise;  // never answered
            return promise->future();
        }
        // The request is told apart by its texts alone: the review's system prompt gets the
        // review, anything else gets a generated add-on, and the words "Change this add-on" in the
        // prompt select the follow-up version. If that wording changes in the app, the chat shows
        // the first reply twice.
        if (m_mode == GalleryAI::Fails)
            promise->setException(std::make_exception_ptr(
                AIError::http(0, QStringLiteral("The network connection was lost."))));
        else if (system == AddonAI::reviewSystem())
            promise->addResult(reviewAnswer());
        else
            promise->addResult(generatedAnswer(prompt.contains(QLatin1String("Change this add-on"))));
        // Result or exception goes in before this, because a finished promise takes no more. The
        // future is therefore already complete when the caller gets it, and no thread or timer is
        // involved.
        promise->finish();
        return promise->future();
    }

private:
    // The same review whatever add-on was asked about; the prompt is not looked at.
    static QByteArray reviewAnswer()
    {
        return QJsonDocument(
                   QJsonObject{{"summary", "Lists screenshots in Pictures and on your Desktop older than a month "
                                           "and can move them to the Trash when you ask."},
                               {"does", QJsonArray{"Looks at the files in Pictures/Screenshots and on your Desktop",
                                                   "Shows old screenshots in its own tab",
                                                   "Moves them to the Trash only after you say yes"}},
                               {"touches", QJsonArray{"Pictures", "Desktop", "Trash"}},
                               {"risk", "low"},
                               {"risk_reason", "It only looks and suggests; deleting goes through Korvane's check."},
                               {"matches_description", true}})
            .toJson();
    }
    // Only the permissions and the reply depend on `change`: a follow-up also asks for "clean", to
    // go with the button it talks about. Name, description and code stay the same.
    static QByteArray generatedAnswer(bool change)
    {
        return QJsonDocument(
                   QJsonObject{{"name", "Old Screenshots"},
                               {"description", "Lists old screenshots on your Desktop."},
                               {"permissions", change ? QJsonArray{"read", "ui", "clean"} : QJsonArray{"read", "ui"}},
                               {"code", "// Lists screenshots older than 30 days.\nkorv.addTab({ id: \"shots\", "
                                        "title: \"Screenshots\", render: () => [] });\n"},
                               {"reply", change ? "Done: the tab now has a button that moves them all to the Trash."
                                                : "I made a tab that lists screenshots on your Desktop older than "
                                                  "30 days."}})
            .toJson();
    }
    GalleryAI m_mode;
};

// Builds a fresh app for one screen, with `ai` deciding how each of its AI requests ends. The home
// folder is switched before the real services are made, so that paths they work out from it land
// in the throw-away one.
AppState& addonsGalleryState(GalleryAI ai = GalleryAI::Answers)
{
    gallery::throwawayHome();
    StateServices s = realServices();
    // No volumes, so the picture does not depend on the disks of the machine that draws it.
    s.listVolumes = [] { return QList<VolumeInfo>{}; };
    s.runEvictionLoop = false;
    // Replaces the gallery's own command line, which the app would otherwise be given as its
    // arguments.
    s.arguments = {QStringLiteral("korvane")};
    // Captures the mode by value, because the factory is kept in the services and outlives this
    // call. Each call makes a new backend with the same mode.
    s.makeBackend = [ai]() -> std::unique_ptr<AIBackend> { return std::make_unique<AddonsGalleryBackend>(ai); };
    return *new AppState(s);  // lives as long as the gallery process
}

// Lets queued work run, in several rounds because handling one event can post the next. It does
// not wait for anything, which is enough here: the backend's answers are complete as soon as they
// are requested. The fixed count also ends when the AI stays silent.
void addonsGallerySettle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Fills what the samples have in common. Description, review and the enabled flag are left to the
// caller, and a review has to come after this, since its hash is taken from the code set here.
Addon addonsGalleryAddon(const QString& id, const QString& name, QList<AddonPermission> permissions,
                         const QString& code)
{
    Addon a;
    a.id = id;
    a.name = name;
    a.author = QStringLiteral("You (made with AI)");
    a.version = 3;
    a.permissions = std::move(permissions);
    a.code = code;
    a.createdAt = QDateTime::currentDateTimeUtc();
    return a;
}

Addon addonsGalleryLowRisk()
{
    Addon a = addonsGalleryAddon(QStringLiteral("old-logs"), QStringLiteral("Old Logs"),
                                 {AddonPermission::Read, AddonPermission::Clean},
                                 QStringLiteral("// Suggests log files nobody read for a month.\n"
                                                "korv.on(\"scan\", () => {\n"
                                                "  for (const log of korv.find({ name: \"*.log\", olderThanDays: 30 })) {\n"
                                                "    korv.suggest({ path: log.path, title: log.name,\n"
                                                "                   reason: \"Nobody opened it for a month.\", verdict: \"safe\" });\n"
                                                "  }\n"
                                                "});\n"));
    a.description = QStringLiteral("Suggests removing log files older than a month.");
    AddonReview r;
    r.summary = QStringLiteral("Suggests old log files for the Clean Up list; it deletes nothing itself.");
    r.does = {QStringLiteral("Looks for files ending in .log"), QStringLiteral("Adds the month-old ones to Clean Up")};
    r.touches = {QStringLiteral("Log files in your scan")};
    r.risk = AddonRisk::Low;
    r.riskReason = QStringLiteral("It only suggests; you decide what goes.");
    // Ties the review to exactly this code. Take the hash after the last change to `code`, or the
    // review belongs to a different text.
    r.codeHash = a.codeHash();
    a.review = r;
    a.enabled = true;
    return a;
}

// Unlike the low-risk sample, this one is never switched on here: `enabled` keeps its default, so
// a list with both shows two different states.
Addon addonsGalleryHighRisk()
{
    Addon a = addonsGalleryAddon(QStringLiteral("brew-cleanup"), QStringLiteral("Package Cleanup"),
                                 {AddonPermission::Read, AddonPermission::Commands},
                                 QStringLiteral("// Runs the package manager's clean-up.\n"
                                                "korv.on(\"scan\", async () => {\n"
                                                "  const result = await korv.run(\"apt-get clean\");\n"
                                                "  korv.log(result.output);\n"
                                                "});\n"));
    a.description = QStringLiteral("Cleans the package cache after every scan.");
    AddonReview r;
    r.summary = QStringLiteral("Runs a terminal command after every scan to clear the package cache.");
    r.does = {QStringLiteral("Runs \u201capt-get clean\u201d"), QStringLiteral("Writes the output to its log")};
    r.touches = {QStringLiteral("The package cache")};
    r.risk = AddonRisk::High;
    r.riskReason = QStringLiteral("It runs a terminal command as you, and also uploads its output.");
    // Set by hand, so that the page has a review that disagrees with the add-on's own description
    // to show.
    r.matchesDescription = false;
    r.codeHash = a.codeHash();
    a.review = r;
    return a;
}

// Returns the window as a plain QWidget, which hides the view inside it. Callers that still have
// to select an entry pass `view` to get hold of it; the others leave it null.
QWidget* addonsGalleryWindow(AppState& app, AddonsView** view = nullptr)
{
    auto* content = new AddonsView(app);
    if (view)
        *view = content;
    return new SingleWindow(SingleWindowKind::addons(), content);
}

// Nothing is installed before the window is built, which gives the empty state.
QWidget* makeAddonsWindow(gallery::Shot&)
{
    return addonsGalleryWindow(addonsGalleryState());
}

QWidget* makeAddonsList(gallery::Shot&)
{
    AppState& app = addonsGalleryState();
    app.addons().install(addonsGalleryLowRisk());
    app.addons().install(addonsGalleryHighRisk());
    return addonsGalleryWindow(app);
}

// The window with one entry selected.
QWidget* addonsGalleryPage(AppState& app, const QString& selection)
{
    AddonsView* view = nullptr;
    QWidget* window = addonsGalleryWindow(app, &view);
    // `selection` is the id of an installed add-on, which the caller must install first, or an
    // "example:" key, which needs no install.
    view->select(selection);
    return window;
}

QWidget* makePageLow(gallery::Shot&)
{
    AppState& app = addonsGalleryState();
    const Addon a = addonsGalleryLowRisk();
    app.addons().install(a);
    // The log line and the folder are set up before the page is built, so the page finds both when
    // it opens.
    app.addons().appendLog(a.id, QStringLiteral("Suggested 4 old log files."));
    app.addons().editAsFolder(a, nullptr);
    return addonsGalleryPage(app, a.id);
}

QWidget* makePageHigh(gallery::Shot&)
{
    AppState& app = addonsGalleryState();
    const Addon a = addonsGalleryHighRisk();
    app.addons().install(a);
    return addonsGalleryPage(app, a.id);
}

QWidget* makePageReviewing(gallery::Shot&)
{
    // Two things make the running state last: the sample loses its finished review, and the silent
    // AI never delivers a new one.
    AppState& app = addonsGalleryState(GalleryAI::Silent);
    Addon a = addonsGalleryLowRisk();
    a.review.reset();
    app.addons().install(a);
    return addonsGalleryPage(app, a.id);
}

QWidget* makePageFailed(gallery::Shot&)
{
    AppState& app = addonsGalleryState(GalleryAI::Fails);
    Addon a = addonsGalleryLowRisk();
    // With the stored review gone, the page has only the failing request to show.
    a.review.reset();
    app.addons().install(a);
    QWidget* window = addonsGalleryPage(app, a.id);
    // This function never shows the window, so the page is told by hand that it is on view for a
    // review. It relies on the selection above having already created the AddonPage.
    qobject_cast<SingleWindow*>(window)->findChild<AddonPage*>()->setShownForReview(true);
    // The failure reaches the page through the event loop; without these rounds the picture could
    // be taken before it arrives.
    addonsGallerySettle();
    return window;
}

QWidget* makePageExample(gallery::Shot&)
{
    // The key names a bundled example, so nothing is installed. The silent AI makes sure no answer
    // can change the page.
    return addonsGalleryPage(addonsGalleryState(GalleryAI::Silent), QStringLiteral("example:unity-caches"));
}

QWidget* makeChat(gallery::Shot& shot)
{
    AppState& app = addonsGalleryState();
    AddonsView* view = nullptr;
    QWidget* window = addonsGalleryWindow(app, &view);
    auto* sheet = new MakeAddonSheet(app.addons(), std::nullopt, {}, window);
    // Two wishes give the two kinds of answer: the first makes the add-on, the second changes it
    // and brings the "clean" permission with it.
    for (const char* wish : {"Add a tab listing my screenshots older than 30 days",
                             "Also a button to move them all to the Trash"}) {
        sheet->model().setDraft(QString::fromUtf8(wish));
        sheet->model().send();
        // Runs inside the loop so that the first answer is in before the second wish is sent. The
        // second one must find an add-on to change, or it would be handled as another first
        // request.
        addonsGallerySettle();
    }
    gallery::overlaySheet(shot, sheet);
    return window;
}

QWidget* makeClaudeSheet(gallery::Shot& shot)
{
    AppState& app = addonsGalleryState();
    const Addon a = addonsGalleryLowRisk();
    app.addons().install(a);
    QWidget* window = addonsGalleryPage(app, a.id);
    // Asks for the throw-away home again and relies on getting the folder the state already uses.
    // The last part is the add-on's name.
    const QString folder = gallery::throwawayHome() + QStringLiteral("/Korvane Add-ons/Old Logs");
    // Creates the folder, parents included, so the sheet points at a path that exists; a folder
    // that is already there is fine too.
    QDir().mkpath(folder);
    gallery::overlaySheet(shot, new EditInClaudeCodeSheet(folder, window));
    return window;
}

// Draws the approval sheet over a plain page. The approval is filled in by hand, with no add-on
// behind it, and nothing here runs the command or touches the file it names.
QWidget* approvalScreen(gallery::Shot& shot, bool command)
{
    AppState& app = addonsGalleryState();
    QVBoxLayout* column = nullptr;
    // `page()` makes the root and sets `column` to its layout, so `column` is null until this
    // call.
    QWidget* root = gallery::page(column);
    column->addWidget(new Label(QStringLiteral("Results"), TextStyle::title2, Token::text2, root));
    column->addStretch(1);
    AddonApproval a;
    a.addonName = command ? QStringLiteral("Package Cleanup") : QStringLiteral("Notes Keeper");
    if (command) {
        a.title = QStringLiteral("Run this command?");
        a.detail = QStringLiteral("apt-get clean && du -sh /var/cache/apt");
        a.isCommand = true;
    } else {
        a.title = QStringLiteral("Change \u201ctodo.txt\u201d?");
        // One text carries both parts: the path on the first line, then an empty line, then the
        // start of the new contents.
        a.detail = QStringLiteral("~/Documents/todo.txt\n\nNew contents (first lines):\n- Empty the Downloads folder\n"
                                  "- Back up the photos\n- Renew the domain");
    }
    gallery::overlaySheet(shot, new AddonApprovalSheet(app, a, root));
    return root;
}

// Screens are registered as functions that take only the shot, so each variant needs its own
// wrapper to fix the flag.
QWidget* makeApprovalFile(gallery::Shot& shot)
{
    return approvalScreen(shot, false);
}

QWidget* makeApprovalCommand(gallery::Shot& shot)
{
    return approvalScreen(shot, true);
}

// Builds the tab's node tree by hand instead of running an add-on's script, so the content is the
// same in every picture.
QWidget* makeTab(gallery::Shot&)
{
    AppState& app = addonsGalleryState();
    // The add-on's id and the tab's id, joined by a colon. The same key registers the tab and
    // later sets its content; with two different keys the content would not reach this tab.
    const QString key = QStringLiteral("old-screenshots:shots");
    app.addons().addTab({key, QStringLiteral("old-screenshots"), QStringLiteral("Old Screenshots"),
                         QStringLiteral("Screenshots"), std::nullopt, std::nullopt});
    AddonNode root;
    root.type = QStringLiteral("column");
    // A null `style` leaves the node's own default in place.
    auto text = [](const QString& t, const char* style) {
        AddonNode n;
        n.type = QStringLiteral("text");
        n.text = t;
        if (style)
            n.style = QString::fromUtf8(style);
        return n;
    };
    root.children << text(QStringLiteral("12 old screenshots"), "title")
                  << text(QStringLiteral("84 MB, all older than 30 days"), "caption");
    AddonNode button;
    button.type = QStringLiteral("button");
    button.text = QStringLiteral("Move all to Trash");
    button.action = QStringLiteral("a1");
    AddonNode divider;
    divider.type = QStringLiteral("divider");
    root.children << button << divider;
    // Where GNOME saves them, under the names it gives them.
    for (const char* name : {"Screenshots/Screenshot from 2025-03-02 10-14-33.png",
                             "Screenshots/Screenshot from 2025-03-09 18-40-02.png",
                             "Screencasts/Screencast from 2025-02-21 09-12-45.webm"}) {
        AddonNode item;
        item.type = QStringLiteral("item");
        // The first folder in the name decides the parent: "Screencasts/..." goes below ~/Videos,
        // anything else below ~/Pictures. The first entry becomes
        // "~/Pictures/Screenshots/Screenshot from 2025-03-02 10-14-33.png".
        item.path = (QByteArray(name).startsWith("Screencasts") ? QStringLiteral("~/Videos/") : QStringLiteral("~/Pictures/"))
                    + QString::fromUtf8(name);
        // True of this state as well: no tree is ever set on it, so none of these paths can be
        // found in a scan.
        item.subtitle = QStringLiteral("Not in this scan");
        root.children << item;
    }
    AddonNode progress;
    progress.type = QStringLiteral("progress");
    progress.value = 0.4;
    root.children << progress;
    // Handed over only when all children are in, and before the panel is built, so the panel
    // starts with the whole tab.
    app.addons().setTabContent(key, root);
    auto* panel = new AddonTabsPanel(app);
    return panel;
}

// Shows the settings with one add-on switched on and one left as it was installed.
QWidget* makeSettings(gallery::Shot&)
{
    AppState& app = addonsGalleryState();
    app.addons().install(addonsGalleryLowRisk());
    app.addons().install(addonsGalleryHighRisk());
    return new AddonsSettings(app);
}

}  // namespace

// The functions above are local to this file, so these registrations are the only way the gallery
// can reach them. The string is the screen's name; the function runs when that screen is wanted.
KORVANE_GALLERY_SCREEN("addons-window", makeAddonsWindow);
KORVANE_GALLERY_SCREEN("addons-list", makeAddonsList);
KORVANE_GALLERY_SCREEN("addon-page-low", makePageLow);
KORVANE_GALLERY_SCREEN("addon-page-high", makePageHigh);
KORVANE_GALLERY_SCREEN("addon-page-reviewing", makePageReviewing);
KORVANE_GALLERY_SCREEN("addon-page-failed", makePageFailed);
KORVANE_GALLERY_SCREEN("addon-page-example", makePageExample);
KORVANE_GALLERY_SCREEN("addon-chat", makeChat);
KORVANE_GALLERY_SCREEN("addon-claude-sheet", makeClaudeSheet);
KORVANE_GALLERY_SCREEN("addon-approval-file", makeApprovalFile);
KORVANE_GALLERY_SCREEN("addon-approval-command", makeApprovalCommand);
KORVANE_GALLERY_SCREEN("addon-tab", makeTab);
KORVANE_GALLERY_SCREEN("settings-addons", makeSettings);
