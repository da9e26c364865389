// The advisor's screens: "What is this?" while the AI works, after it
// failed, with an answer and its "Keep it from coming back" section, and for
// a Thunderbird Trash folder; the add-rule sheet with a preview and with a
// clean rule that reaches too far; and the activity tray's growth rows.
// Everything lives in a throw-away home folder; the AI is a stand-in that
// answers at once (or never, for the progress line).
#include "Gallery.h"

#include "ai/AIError.h"
#include "app/RealServices.h"
#include "model/advisor/AdvisorState.h"
#include "model/advisor/Explanation.h"
#include "model/guards/GuardsState.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/ScanTree.h"
#include "model/state/AppState.h"
#include "views/FeatureViews.h"
#include "views/advisor/AddRuleModel.h"
#include "views/advisor/AddRuleSheet.h"
#include "views/advisor/ExplainView.h"
#include "views/guards/GuardsViews.h"
#include "views/shell/MultilineInput.h"
#include "views/jobs/ActivityButton.h"
#include "views/jobs/ActivityTray.h"
#include "views/style/Card.h"
#include "views/style/Label.h"
#include "views/style/Popover.h"
#include "views/style/Style.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// Writes a real file for code that looks at the disk and not at the scan. Dropping the last part
// of the path gives the folder to create: "/h/logs/a.log" needs "/h/logs". An existing file is
// replaced, and if it can't be opened nothing is written and nobody is told.
void advisorGalleryFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// The stand-in AI: every request answers with `answer`, fails with
// `failure`, or (both empty) never answers.
class GalleryBackend : public AIBackend {
public:
    GalleryBackend(QByteArray answer, QString failure) : m_answer(std::move(answer)), m_failure(std::move(failure)) {}
    QString label() const override { return QStringLiteral("gallery"); }
    QFuture<QByteArray> complete(const QString&, const QString&, const QJsonObject&, const QString&) const override
    {
        static QList<std::shared_ptr<QPromise<QByteArray>>> pending;  // kept open for the picture
        auto promise = std::make_shared<QPromise<QByteArray>>();
        promise->start();
        // The failure is looked at first, so it wins if both texts are set. A call that ends does
        // so before the future is returned; the caller still has to let events run to hear of it.
        if (!m_failure.isEmpty()) {
            promise->setException(AIError::http(503, m_failure));
            promise->finish();
        } else if (!m_answer.isEmpty()) {
            promise->addResult(m_answer);
            promise->finish();
        } else {
            // Dropping the last reference to a started promise cancels its future, which would end
            // the progress line. The static list holds it until the process ends.
            pending.append(promise);
        }
        return promise->future();
    }

private:
    // Empty means "no answer", so an empty reply can't be played back with this class.
    QByteArray m_answer;
    QString m_failure;
};

// `noAI`: no stand-in; the AI connection as a fresh install has it (none).
AppState& advisorGalleryState(const QByteArray& answer, const QString& failure = QString(), bool noAI = false)
{
    // Comes before the real services are made, so that paths they work out from the home folder
    // land in the throw-away one.
    gallery::throwawayHome();
    StateServices s = realServices();
    s.listVolumes = [] { return QList<VolumeInfo>{}; };
    // Drives, volumes and command-line tools would differ from machine to machine. Empty lists and
    // a detection that does nothing keep them out of the pictures.
    s.cloudDrives = [] { return QList<CloudDrive>(); };
    s.detectCLIIfNeeded = [] {};
    s.runEvictionLoop = false;
    s.arguments = {QStringLiteral("korvane")};
    if (!noAI)
        s.makeBackend = [answer, failure] { return std::make_unique<GalleryBackend>(answer, failure); };
    return *new AppState(s);  // lives as long as the gallery process
}

// A scan of the home folder holding the given files (path below home, size).
FileNode* advisorGalleryScan(AppState& app, const QList<std::pair<QString, int64_t>>& files)
{
    // Static, because callers keep plain FileNode pointers: the nodes must outlive this call and
    // the drawing that follows it. A second call adds a new root to the same tree and makes that
    // the app's root.
    static TreeHandle tree = ScanTree::create();
    const QString home = gallery::throwawayHome();
    FileNode* root = tree->makeNode(home, 0, true, 1.7e9);
    tree->setRootPath(root, home);
    // Walks each path from the root and creates only the parts that are not there yet.
    // "Videos/exports/trailer-v1.mp4" makes two folders and a file;
    // "Videos/exports/trailer-v2.mp4" then reuses both folders and adds one file. A path listed
    // twice keeps the size from its first entry.
    for (const auto& [rel, size] : files) {
        FileNode* parent = root;
        const QStringList parts = rel.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            FileNode* next = nullptr;
            // Goes through all the children without stopping; `next` stays null when no name
            // matches.
            for (FileNode* c : parent->children())
                next = c->name() == parts[i] ? c : next;
            if (!next) {
                // Only the last part is a file and carries the size. The folders start at 0.
                next = tree->makeNode(parts[i], last ? size : 0, !last, 1.7e9);
                tree->appendChild(parent, next);
            }
            parent = next;
        }
    }
    // Runs once all nodes are in, because the folders have no sizes of their own yet, and before
    // the app gets the tree.
    DiskScanner::finalizeNode(root, false);
    app.setTree(tree, root);
    return root;
}

// Looks up a node by its path below home. Works only after `advisorGalleryScan` has given the app
// a tree, and relies on the throw-away home being the same folder on each call.
FileNode* advisorGalleryFind(AppState& app, const QString& rel)
{
    return app.node(gallery::throwawayHome() + QLatin1Char('/') + rel);
}

// Makes the AI's answer from a real Explanation, so its JSON keys follow `toJson()` and can't
// drift from it. `fill` is a plain function pointer, so the lambdas passed in must not capture
// anything.
QByteArray explanationJson(void (*fill)(Explanation&))
{
    Explanation e;
    // Set before `fill` runs, so a caller names only what differs: the log screen changes the
    // verdict and keeps Trash, the mail screen changes both.
    e.verdict = Verdict::Caution;
    e.action = CleanAction::Trash;
    fill(e);
    return QJsonDocument(e.toJson()).toJson(QJsonDocument::Compact);
}

// The explanation in its popover over a plain page, once the answer and
// the probes are in.
QWidget* explainScreen(gallery::Shot& shot, AppState& app, FileNode* node)
{
    QVBoxLayout* column = nullptr;
    // `page()` also sets `column`, which is null until then.
    QWidget* root = gallery::page(column);
    auto* head = new QHBoxLayout;
    head->addWidget(new Label(QStringLiteral("Clean Up"), TextStyle::title2, Token::text, root));
    head->addStretch(1);
    column->addLayout(head);
    // Low enough for the popover, which centres on it, to fit the picture.
    column->addStretch(2);
    auto* anchor = new QPushButton(QStringLiteral("What is this?"), root);
    Style::setRole(anchor, Style::Role::Link);
    column->addWidget(anchor, 0, Qt::AlignLeft);
    column->addStretch(3);
    // The overlay runs later, when the gallery has an image of the page, so what it captures must
    // still exist then: the app is never deleted, the node lives in the static tree and the anchor
    // belongs to the page.
    shot.overlay = [&app, node, anchor](QImage& image, QWidget* r) {
        auto* pop = new Popover(r);
        pop->setPopoverWidth(ExplainView::kWidth);
        // Lifts the height limit, so a long answer is shown in full instead of being cut off in
        // the picture.
        pop->setMaximumContentHeight(QWIDGETSIZE_MAX);
        pop->setKeepWithin(QRect(r->mapToGlobal(QPoint(0, 0)), r->size()));  // as on a screen the picture's size
        pop->setContent(new ExplainView(app, node, nullptr));
        // Opened once, as a click opens it: the popover fits the answer (or
        // the failure) itself when it arrives.
        pop->showFor(anchor, Qt::RightEdge);
        // Up to 20 rounds of at most 20 ms each, about 0.4 s in all, for the answer and the probes
        // to arrive. The limit matters for the loading screen, whose answer never comes.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The popover is a window of its own and is not part of the page's picture, so it is
        // painted on top afterwards.
        gallery::paintWindowOnto(image, r, pop);
    };
    return root;
}

QWidget* makeExplainLoading(gallery::Shot& shot)
{
    // An empty answer and no failure make the backend keep the request open.
    AppState& app = advisorGalleryState(QByteArray());
    advisorGalleryScan(app, {{QStringLiteral(".cache/JetBrains/IntelliJIdea2024.3/caches"), 2'300'000'000}});
    // Explains a folder two levels above the only entry in the scan, so its size comes from what
    // lies below it.
    return explainScreen(shot, app, advisorGalleryFind(app, QStringLiteral(".cache/JetBrains")));
}

QWidget* makeExplainFailed(gallery::Shot& shot)
{
    AppState& app = advisorGalleryState(QByteArray(), QStringLiteral("The AI service is busy right now. Try again in "
                                                                     "a minute."));
    advisorGalleryScan(app, {{QStringLiteral(".cache/JetBrains/IntelliJIdea2024.3/caches"), 2'300'000'000}});
    return explainScreen(shot, app, advisorGalleryFind(app, QStringLiteral(".cache/JetBrains")));
}

QWidget* makeExplainNoAI(gallery::Shot& shot)
{
    // With `noAI` set the two texts are not used, as no GalleryBackend is ever made.
    AppState& app = advisorGalleryState(QByteArray(), QString(), true);
    advisorGalleryScan(app, {{QStringLiteral(".cache/JetBrains/IntelliJIdea2024.3/caches"), 2'300'000'000}});
    return explainScreen(shot, app, advisorGalleryFind(app, QStringLiteral(".cache/JetBrains")));
}

QWidget* makeExplainLoaded(gallery::Shot& shot)
{
    const QByteArray answer = explanationJson([](Explanation& e) {
        e.title = QStringLiteral("Game server log");
        e.whatItIs = QStringLiteral("The log of a game server you ran from this folder. It writes a line for every "
                                    "event and never starts a new file.");
        e.whyHere = QStringLiteral("The server keeps appending to it while it runs; nothing ever trims it.");
        e.ifDeleted = QStringLiteral("Nothing breaks: the server starts a new log the next time it runs.");
        e.verdict = Verdict::Safe;
        e.prevent = QStringLiteral("Turn down the server's log level, or let Korvane keep the file small.");
        // Names a fix the app can carry out itself, next to the advice in words above.
        e.preventFix = QStringLiteral("cap_file_size");
        e.createdBy = QStringLiteral("Minecraft server");
        e.expertCommand = QStringLiteral(": > ~/Games/server/logs/latest.log");
    });
    AppState& app = advisorGalleryState(answer);
    const QString log = QStringLiteral("Games/server/logs/latest.log");
    // The scan below gives this log 3.8 GB, while the file on disk is 200 lines of 59 bytes, about
    // 12 KB. The size shown comes from the tree; the real file is there for code that reads its
    // lines.
    advisorGalleryFile(gallery::throwawayHome() + QLatin1Char('/') + log,
                       QByteArray("[12:00:01] [Server thread/INFO]: Starting minecraft server\n").repeated(200));
    advisorGalleryScan(app, {{log, 3'800'000'000}});
    return explainScreen(shot, app, advisorGalleryFind(app, log));
}

QWidget* makeExplainMail(gallery::Shot& shot)
{
    const QString home = gallery::throwawayHome();
    // The profile's folder name here must be the same as in the Trash path below, or the two no
    // longer describe one mailbox. The path counts from the folder that holds profiles.ini.
    advisorGalleryFile(home + QStringLiteral("/.thunderbird/profiles.ini"),
                       "[Profile0]\nName=default-release\nIsRelative=1\nPath=k3x9.default-release\nDefault=1\n");
    const QByteArray answer = explanationJson([](Explanation& e) {
        e.title = QStringLiteral("Gmail Trash in Thunderbird");
        e.whatItIs = QStringLiteral("The emails you deleted in your Gmail account, kept by Thunderbird until the "
                                    "Trash is emptied.");
        e.ifDeleted = QStringLiteral("Thunderbird would download them again; empty the Trash in Thunderbird instead.");
        e.verdict = Verdict::Keep;
        // Replaces the Trash action set by default: this folder is to be emptied in the mail
        // program, as `safeWay` says, and not removed from outside.
        e.action = CleanAction::None;
        e.safeWay = QStringLiteral("Empty the account's Trash in Thunderbird.");
    });
    AppState& app = advisorGalleryState(answer);
    const QString trash = QStringLiteral(".thunderbird/k3x9.default-release/ImapMail/imap.gmail.com/[Gmail].sbd/Trash");
    // The path splits at "/" into six parts: five folders and the file "Trash", which holds the
    // 1.9 GB. The brackets and dots in the names have no meaning to the split.
    advisorGalleryScan(app, {{trash, 1'900'000'000}});
    return explainScreen(shot, app, advisorGalleryFind(app, trash));
}

// The add-rule sheet once the AI's reading of `sentence` is in.
QWidget* addRuleScreen(gallery::Shot& shot, const QString& sentence, const QJsonObject& reading)
{
    // The reading becomes the AI's whole answer, whatever the sheet asks. `sentence` is only what
    // the field shows, so the two have to be kept in step by hand.
    AppState& app = advisorGalleryState(QJsonDocument(reading).toJson(QJsonDocument::Compact));
    // Gives each rule something to match: three exports of 3.19 GB in all, and one download
    // outside that folder.
    advisorGalleryScan(app, {{QStringLiteral("Videos/exports/trailer-v1.mp4"), 1'200'000'000},
                             {QStringLiteral("Videos/exports/trailer-v2.mp4"), 1'350'000'000},
                             {QStringLiteral("Videos/exports/teaser.mov"), 640'000'000},
                             {QStringLiteral("Downloads/setup.zip"), 90'000'000}});
    QVBoxLayout* column = nullptr;
    QWidget* root = gallery::page(column);
    column->addWidget(new Label(QStringLiteral("Clean Up"), TextStyle::title2, Token::text2, root));
    column->addStretch(1);
    auto* sheet = new AddRuleSheet(app, root);
    sheet->input()->setText(sentence);  // as if typed: the model follows the field
    // Needs the sentence in the model first, which the line above takes care of.
    sheet->model().make();
    gallery::overlaySheet(shot, sheet);
    return root;
}

QWidget* makeAddRulePreview(gallery::Shot& shot)
{
    return addRuleScreen(shot, QStringLiteral("Always clean video exports in Videos older than 30 days"),
                         QJsonObject{{"understood", true},
                                     {"problem", ""},
                                     {"kind", "clean"},
                                     {"pattern", "~/Videos/exports/*"},
                                     {"older_than_days", 0},
                                     {"summary", "Clean video exports in Videos"}});
}

QWidget* makeAddRuleTooBroad(gallery::Shot& shot)
{
    // The reading says "understood" and names no problem, so the objection in the picture has to
    // come from the app's own check of the pattern, which covers the whole Downloads folder.
    return addRuleScreen(shot, QStringLiteral("Always clean my Downloads"),
                         QJsonObject{{"understood", true},
                                     {"problem", ""},
                                     {"kind", "clean"},
                                     {"pattern", "~/Downloads"},
                                     {"older_than_days", 0},
                                     {"summary", "Clean everything in Downloads"}});
}

// The tray with two folders that grew: one still in the scan (with its
// buttons), one the scan no longer holds.
QWidget* makeGrowthTray(gallery::Shot& shot)
{
    AppState& app = advisorGalleryState(QByteArray());
    // Puts .cache/yarn into the tree with the same 6.4 GB that its growth entry ends at.
    advisorGalleryScan(app, {{QStringLiteral(".cache/yarn/v6/npm-left-pad.tgz"), 6'400'000'000}});
    const QString home = gallery::throwawayHome();
    // A fixed moment, so the entries themselves don't change from run to run.
    const QDateTime since(QDate(2026, 11, 28), QTime(9, 30));
    // The sizes are before and after: the first folder grew by 5.3 GB, the second by 4.6 GB. The
    // second lies outside the home folder, the root of the scan, so no node can be found for it.
    app.guards().growth.set({Growth{home + QStringLiteral("/.cache/yarn"), 1'100'000'000, 6'400'000'000, since},
                             Growth{QStringLiteral("/var/lib/docker/overlay2"), 8'000'000'000, 12'600'000'000, since}});
    // Marks the growth as not yet looked at, the state in which the button has something new to
    // report.
    app.guards().growthSeen.set(false);

    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(Space::s16, Space::s10, Space::s16, Space::s10);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new Label(QStringLiteral("Home"), TextStyle::title2, Token::text, root));
    bar->addStretch(1);
    auto* button = new ActivityButton(app, root);
    bar->addWidget(button);
    bar->addSpacing(ActivityTray::kWidth);  // the tray opens below the button, inside the picture
    l->addLayout(bar);
    l->addStretch(1);
    // The tray is opened only now, when the page has its final layout, because it is placed by the
    // button's position. `popover()` is asked for after `toggle()`, and the events in between let
    // the tray lay itself out.
    shot.overlay = [button](QImage& image, QWidget* r) {
        button->toggle();
        QCoreApplication::processEvents();
        gallery::paintWindowOnto(image, r, button->popover());
    };
    return root;
}

}  // namespace

// Makes each screen known to the gallery under its name. The functions are local to this file, so
// a new screen needs a line here or it is never drawn.
KORVANE_GALLERY_SCREEN("explain-loading", makeExplainLoading);
KORVANE_GALLERY_SCREEN("explain-failed", makeExplainFailed);
KORVANE_GALLERY_SCREEN("explain-no-ai", makeExplainNoAI);
KORVANE_GALLERY_SCREEN("explain-loaded", makeExplainLoaded);
KORVANE_GALLERY_SCREEN("explain-mail", makeExplainMail);
KORVANE_GALLERY_SCREEN("add-rule-preview", makeAddRulePreview);
KORVANE_GALLERY_SCREEN("add-rule-too-broad", makeAddRuleTooBroad);
KORVANE_GALLERY_SCREEN("growth-tray", makeGrowthTray);
