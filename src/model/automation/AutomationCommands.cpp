/*
 * Turns a line of text into an action on the running app. perform asks matchRow for the first
 * table row that fits, then runs that row's handler with the text after the row's words. Handlers
 * change AppState and the models it holds, post in-app events, call window hooks, or write a
 * report to a named state file. Some work finishes later, in a timer or a future on the event
 * loop, so a handler's return does not mean that its effect is complete. A line that fits no row
 * is dropped without a message.
 */
#include "model/automation/AutomationCommands.h"

#include "ai/AIError.h"
#include "model/addons/AddonExamples.h"
#include "model/addons/AddonHost.h"
#include "model/apps/AppsState.h"
#include "model/automation/AutomationDumps.h"
#include "model/automation/AutomationFiles.h"
#include "model/automation/AutomationForms.h"
#include "model/automation/AutomationPhotos.h"
#include "model/automation/TestMode.h"
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/PendingClean.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/cloud/CloudState.h"
#include "model/insights/InsightsState.h"
#include "model/insights/MailAccounts.h"
#include "model/photos/GooglePhotos.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "model/state/AppStateTour.h"
#include "model/state/InAppNotifications.h"
#include "model/trash/TrashState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace korvane::automation {

namespace {

using Handler = std::function<void(AppState&, const QString&)>;

// One command. With prefix set, text is the start of the line, with its trailing space, and the
// rest of the line goes to run. Without it the whole line must equal text and run gets an empty
// argument.
struct Row {
    const char* text;
    bool prefix;
    Handler run;
};

// Finds the scanned node for a path that may start with "~". The result is null when the tree has
// no such node: "collect " and "zoom " then do nothing, while "hover " passes the null on and so
// clears the hover.
FileNode* nodeAt(const AppState& s, const QString& arg) { return s.node(Fmt::expandTilde(arg)); }

void post(InAppEvent event, const QVariantMap& info = {}) { InAppNotifications::instance().post(event, info); }

void showShrinkFiles(AppState& s, ShrinkInfo::Kind kind)
{
    s.panelTab.set(PanelTab::Shrink);
    s.shrink().shrinkTab.set(ShrinkTab{ShrinkTab::Part::Files, kind});
}

// Answers in the file the command would have filled, so whoever waits for that file gets an error
// line instead of nothing. An empty name goes to the file "unavailable".
void unavailable(const QString& file, const QString& what)
{
    writeStateFile(file.isEmpty() ? QStringLiteral("unavailable") : file,
                   QStringLiteral("ERROR: %1 is not available in this run of Korvane.").arg(what));
}

// A row on the online photo library; without a library to drive it answers
// in its file (`file`, else the common one) that it is not available.
Handler onPhotos(const char* file, void (*run)(GooglePhotos&, const QString&))
{
    // The library is looked up on each run, not when the table is built, because the table is
    // built once and the library may come or go later. The handler keeps the bare file pointer for
    // as long as the table lives, so file must be a string literal.
    return [file, run](AppState&, const QString& argument) {
        if (GooglePhotos* photos = photoModel())
            run(*photos, argument);
        else
            unavailable(QString::fromUtf8(file), QStringLiteral("the online photo library"));
    };
}

// Restores the entry with the latest date among those that can still be brought back: not yet
// restored, trashed or shrunk, with a known trash path that is still on disk. If none is left,
// nothing happens.
void restoreFirst(AppState& s)
{
    // A local copy, because newest points into this list and is handed to restore, which may
    // change the stored history while it runs.
    const QList<HistoryEntry> history = s.trash().history();
    const HistoryEntry* newest = nullptr;
    for (const HistoryEntry& e : history) {
        if (e.restored || !e.trashPath)
            continue;
        if (e.kind != HistoryEntry::Kind::Trashed && e.kind != HistoryEntry::Kind::Shrunk)
            continue;
        // exists() follows links, so a trashed link whose target is gone would count as missing.
        // The isSymLink test keeps such an entry in the choice.
        if (!QFileInfo::exists(*e.trashPath) && !QFileInfo(*e.trashPath).isSymLink())
            continue;
        // Between two entries of the same date the one met first stays.
        if (!newest || e.date > newest->date)
            newest = &e;
    }
    if (newest)
        s.trash().restore(*newest);
}


// Scans a folder as a cloud drive. The path is compared as written, so "~" is not expanded and
// "/mnt/drive/" does not match a drive rooted at "/mnt/drive".
void scanCloud(AppState& s, const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    std::optional<CloudDrive> drive;
    for (const CloudDrive& d : s.cloud().cloudDrives()) {
        if (d.root.path() == url.path()) {
            drive = d;
            break;
        }
    }
    // A path that belongs to no known drive is still scanned, as a made-up drive that uses the
    // path as its identifier and root. This lets an ordinary folder go through the cloud scan.
    if (!drive)
        drive = CloudDrive{url.path(), QStringLiteral("Google Drive"), QStringLiteral("Google Drive (test)"), url};
    s.startScan(ScanConfig{drive->root.toLocalFile(), drive->name, std::nullopt, drive});
}

// Starts shrinking all items with an expected saving, one shrink call per kind in the order video,
// photo, audio. The call is made for a kind without items too, with an empty list.
void shrinkAll(AppState& s)
{
    s.panelTab.set(PanelTab::Shrink);
    // Indexed by the number of the kind, so ShrinkInfo::Kind must stay within 0 to 2. A fourth
    // kind needs a larger array here and a place in the loop below.
    QList<ShrinkEntry> byKind[3];
    for (const ShrinkEntry& e : s.shrink().shrinkItems())
        if (s.shrink().estimate(e) > 0)
            byKind[int(e.info.kind)].append(e);
    for (const ShrinkInfo::Kind kind : {ShrinkInfo::Kind::Video, ShrinkInfo::Kind::Photo, ShrinkInfo::Kind::Audio})
        s.shrink().shrink(byKind[int(kind)]);
}

// A name that is no preset gives the "same" values.
void applyPreset(AppState& s, const QString& name)
{
    // The three settings start from their own defaults, and a preset changes just the values named
    // here. The smaller preset, for example, lowers the qualities and limits audio to 16 bits but
    // leaves picture sizes and the sample rate alone; the smallest one also limits the short side
    // of a video to 1080 and the long side of a photo to 3000.
    const ShrinkPreset preset = shrinkPresetFromRaw(name).value_or(ShrinkPreset::Same);
    VideoShrinkSettings video;
    PhotoShrinkSettings photo;
    AudioShrinkSettings audio;
    if (preset == ShrinkPreset::Smaller) {
        video.quality = 0.55;
        photo.quality = 0.75;
        audio.format = AudioShrinkSettings::Format::Aac256;
        audio.maxBits = 16;
    } else if (preset == ShrinkPreset::Smallest) {
        video.quality = 0.45;
        video.maxShortSide = 1080;
        photo.quality = 0.6;
        photo.maxLongSide = 3000;
        audio.format = AudioShrinkSettings::Format::Aac128;
        audio.maxBits = 16;
        audio.maxRate = 44100;
    }
    // All three are replaced whatever the preset, so values set earlier do not survive, not even
    // with the "same" preset.
    s.shrink().videoShrink.set(video);
    s.shrink().photoShrink.set(photo);
    s.shrink().audioShrink.set(audio);
}

// The two paths of "compare-files " and "fake-trash "; nothing unless exactly two.
std::optional<std::pair<QString, QString>> twoPaths(const QString& argument)
{
    // Empty pieces do not count: "/a|/b" and "/a||/b" both give two paths, while "/a|" gives one
    // and is refused. A path that itself contains "|" cannot be passed.
    const QStringList parts = pieces(argument, QLatin1Char('|'));
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair{parts.at(0), parts.at(1)};
}

// Builds a history entry for a shrink that did not take place, from any two paths. compareFiles
// shows it as a pair and fakeTrash adds it to the history.
HistoryEntry madeUpShrunk(const QString& original, const QString& smaller, int64_t size)
{
    HistoryEntry entry = HistoryEntry::make(QFileInfo(original).fileName(), original, size,
                                            HistoryEntry::Kind::Shrunk, original, false, smaller);
    // Display only: any two paths can be named, so nothing may act on them.
    entry.madeUp = true;
    return entry;
}

// Opens the comparison view on two files named by hand. The argument is checked before anything is
// cleared, so a malformed line leaves the screen as it was.
void compareFiles(AppState& s, const QString& argument)
{
    const auto paths = twoPaths(argument);
    if (!paths)
        return;
    // The old result and the old pair are cleared at once and the new pair follows 600 ms later.
    // The event loop runs in between, so the views see the clearing and the new pair as two
    // changes.
    s.trash().cleanResult.set(std::nullopt);
    s.shrink().testCompare.set(std::nullopt);
    QPointer<AppState> guard(&s);
    QTimer::singleShot(600, &s, [guard, paths] {
        if (!guard)
            return;
        ShrunkPairs pairs;
        // The size of 1 is a filler; the files themselves are not measured here.
        pairs.entries.append(std::make_shared<const HistoryEntry>(madeUpShrunk(paths->first, paths->second, 1)));
        guard->shrink().testCompare.set(pairs);
    });
}

// Opens the trash view with one made-up item in it. The view is opened first, and 1.5 seconds
// later the item takes the place of whatever list has been loaded by then. Nothing is moved on
// disk.
void fakeTrash(AppState& s, const QString& argument)
{
    const auto paths = twoPaths(argument);
    if (!paths)
        return;
    s.trash().showEmptyTrash.set(true);
    QPointer<AppState> guard(&s);
    QTimer::singleShot(1500, &s, [guard, paths] {
        if (!guard)
            return;
        // Only the size is read, never through a link.
        const QFileInfo info(paths->first);
        // A missing file or a link counts as 0 bytes, and the item is listed all the same.
        const int64_t size = info.exists() && !info.isSymLink() ? info.size() : 0;
        // The node needs a tree to live in, and the scanned one must not gain a made-up file. The
        // handle stored in the item below keeps this small tree, and with it the node, alive after
        // the lambda ends.
        const TreeHandle tree = ScanTree::create();
        FileNode* node = tree->makeNode(info.fileName(), size, false, 0);
        tree->setRootPath(node, paths->first);
        // The history is extended, so its real entries stay. The trash list and its total are
        // replaced further down, and have to agree with each other: one item of this size.
        QList<HistoryEntry> history = guard->trash().history();
        history.append(madeUpShrunk(paths->first, paths->second, size));
        guard->trash().history.set(history);
        TrashItem item;
        item.url = QUrl::fromLocalFile(paths->first);
        item.node = node;
        item.added = QDateTime::currentDateTimeUtc();
        item.tree = tree;
        item.madeUp = true;
        guard->trash().trashItems.set({item});
        guard->trash().trashSize.set(TrashSize{size, 1});
    });
}

// Runs `done` with the finished future on the host's thread, or with the
// failure's sentence; nothing once the host is gone.
template <typename T, typename Done, typename Failed>
void whenMade(AddonHost& host, QFuture<T> future, Done done, Failed failed)
{
    // The host owns the watcher, so closing the host before the future ends also removes the
    // watcher and neither callback runs. After a finish the watcher is deleted by the event loop,
    // which keeps it valid for the rest of this handler.
    auto* watcher = new QFutureWatcher<T>(&host);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &host, [watcher, done, failed]() mutable {
        watcher->deleteLater();
        QFuture<T> f = watcher->future();
        try {
            // The future is finished already, so this does not block. It is called because it
            // throws again whatever exception the work ended with, which brings the failure to the
            // catch below.
            f.waitForFinished();
            // A cancelled future can finish without a result, and reading one from it would be
            // invalid. It is turned into a failure with a sentence of its own.
            if (f.resultCount() == 0)
                throw AIError::badOutput(QStringLiteral("No answer."));
            // This runs inside the try, so an exception from done is reported through failed as
            // well.
            done(f.result());
        } catch (...) {
            failed(describeAIFailure(std::current_exception()));
        }
    });
    // Set after the connection is made, so that a future which is already finished cannot signal
    // before someone listens.
    watcher->setFuture(std::move(future));
}

// Lays out the report of "make-addon ": labelled lines first, then the code after its own marker.
// The code comes last because it can span many lines and may contain text that looks like a label.
QString madeAddonText(const Addon& addon, const QString& reply)
{
    QStringList permissions;
    for (AddonPermission p : addon.permissions)
        permissions.append(AddonPermissions::raw(p));
    // An add-on without a review gives empty review fields, so the labels stay in place for a
    // reader of the file.
    const AddonReview review = addon.review.value_or(AddonReview{});
    return QStringLiteral("REPLY: ") + reply + QStringLiteral("\nNAME: ") + addon.name + QStringLiteral("\nPERMS: ")
        + printedList(permissions) + QStringLiteral("\nRISK: ") + AddonRisks::raw(addon.risk())
        + QStringLiteral(" \u2014 ") + review.riskReason + QStringLiteral("\nSUMMARY: ") + review.summary
        + QStringLiteral("\nDOES: ") + printedList(review.does) + QStringLiteral("\n--- CODE\n") + addon.code;
}

// "make-addon ": the AI makes an add-on from the wish and reviews it; the
// result goes to "korvane-make-addon.txt". Nothing is installed, saved or started.
void makeAddon(AppState& s, const QString& wish)
{
    // Two requests in a row: generate makes the add-on, and review starts once that has succeeded.
    // Both share the same failed callback, so the file holds either the full report or one "ERROR:
    // " line, whichever step went wrong.
    AddonHost& host = s.addons();
    const auto failed = [](const QString& sentence) {
        writeStateFile(QStringLiteral("make-addon"), QStringLiteral("ERROR: ") + sentence);
    };
    QPointer<AddonHost> alive(&host);
    whenMade(host, host.generate(wish, std::nullopt, {}), [alive, failed](const AddonHost::Generated& made) {
        if (!alive)
            return;
        // made is captured by copy, because the reference belongs to the finished first future and
        // would not last until the review arrives. The review is then attached to another copy,
        // since a captured value is constant in this lambda.
        whenMade(*alive, alive->review(made.addon), [made, failed](const AddonReview& review) {
            Addon addon = made.addon;
            addon.review = review;
            writeStateFile(QStringLiteral("make-addon"), madeAddonText(addon, made.reply));
        }, failed);
    }, failed);
}

const std::vector<Row>& table()
{
    // Built on the first call and unchanged after that, so a row's index stays valid for the whole
    // run. Order matters where a prefix row would also fit an exact one: "compare zoom" and
    // "compare chart" must stand above "compare ", or they would be taken for file names.
    static const std::vector<Row> rows = {
        {"collect ", true, [](AppState& s, const QString& a) {
             if (FileNode* n = nodeAt(s, a))
                 s.trash().collect(n);
         }},
        {"delete-collected", false, [](AppState& s, const QString&) {
             QList<TrashState::CleanRequest> items;
             for (FileNode* n : s.trash().collector())
                 items.append({n, CleanAction::Trash, n->name()});
             s.trash().requestClean(items, PendingClean::Origin::DeleteList);
         }},
        {"clean-selected", false, [](AppState& s, const QString&) { s.trash().requestCleanSelected(); }},
        {"cancel", false, [](AppState& s, const QString&) { s.trash().pendingClean.set(nullptr); }},
        {"scan ", true, [](AppState& s, const QString& a) { s.scanFolder(Fmt::expandTilde(a)); }},
        {"eject ", true, [](AppState& s, const QString& a) {
             // The name must match exactly. Only the first volume of that name is ejected, and
             // returning at once avoids walking on through a list that the eject may change.
             for (const VolumeInfo& v : s.volumes()) {
                 if (v.name == a) {
                     s.eject(v);
                     return;
                 }
             }
         }},
        {"hop", false, [](AppState&, const QString&) { post(InAppEvent::Hop); }},
        {"tab duplicates", false, [](AppState& s, const QString&) {
             // Duplicates have no panel tab of their own; they are a part of the shrink tab, so
             // both values are needed.
             s.panelTab.set(PanelTab::Shrink);
             s.shrink().shrinkTab.set(ShrinkTab{ShrinkTab::Part::Duplicates});
         }},
        {"tab big", false, [](AppState& s, const QString&) {
             s.panelTab.set(PanelTab::BigOld);
             // Loads on the first visit only. Coming back to the tab keeps the list that is there.
             if (!s.insights().bigDidRun())
                 s.insights().loadBigOld();
         }},
        {"find-dups", false, [](AppState& s, const QString&) { s.duplicates().findDuplicates(); }},
        {"merge-all", false, [](AppState& s, const QString&) {
             s.duplicates().mergeDuplicates(s.duplicates().dupMergeable());
         }},
        {"select-all-big", false, [](AppState& s, const QString&) {
             QSet<QUuid> ids;
             // The ids are gathered first and set in one go, which replaces the earlier selection
             // with a single change.
             for (const BigItem& b : s.insights().bigItems())
                 ids.insert(b.id);
             s.insights().bigSelected.set(ids);
         }},
        {"close-result", false, [](AppState& s, const QString&) { s.trash().cleanResult.set(std::nullopt); }},
        {"install-example ", true, [](AppState& s, const QString& a) {
             // Taken by value, so that enabled can be set on the copy without touching the shared
             // example. An unknown id installs nothing.
             for (Addon example : AddonExamples::all()) {
                 if (example.id == a) {
                     example.enabled = true;
                     s.addons().install(example);
                     return;
                 }
             }
         }},
        {"tab addons", false, [](AppState& s, const QString&) { s.panelTab.set(PanelTab::Addons); }},
        {"scan-cloud ", true, [](AppState& s, const QString& a) { scanCloud(s, a); }},
        {"cloud-guide", false, [](AppState&, const QString&) { post(InAppEvent::CloudGuide); }},
        {"cloud-guide ", true, [](AppState&, const QString& a) {
             // "cloud-guide " alone (12 characters) names no service.
             if (a.isEmpty())
                 post(InAppEvent::CloudGuide);
             else
                 post(InAppEvent::CloudGuide, {{QStringLiteral("object"), a}});
         }},
        {"gphotos", false, [](AppState&, const QString&) {
             post(InAppEvent::OpenGooglePhotos);
             // Parking waits 800 ms, to give the event just posted time to take effect. The hook
             // is tested when the timer fires, since it may be unset.
             QTimer::singleShot(800, qApp, [] {
                 if (TestMode::windows().park)
                     TestMode::windows().park();
             });
         }},
        {"gphotos-show", false, [](AppState&, const QString&) {
             if (TestMode::windows().showGooglePhotos)
                 TestMode::windows().showGooglePhotos();
         }},
        {"gphotos-scan", false, onPhotos("", [](GooglePhotos& p, const QString&) { gphotosScan(p); })},
        {"gphotos-preview-test", false,
         onPhotos("gphotos-preview", [](GooglePhotos& p, const QString&) { gphotosPreviewTest(p); })},
        {"gphotos-trash-one", false,
         onPhotos("gphotos-trash", [](GooglePhotos& p, const QString&) { gphotosTrashOne(p); })},
        {"gphotos-restore ", true, onPhotos("gphotos-restore", gphotosRestore)},
        {"gphotos-rpc ", true, onPhotos("gphotos-rpc", gphotosRpc)},
        {"gphotos-trash-list", false,
         onPhotos("gphotos-trashlist", [](GooglePhotos& p, const QString&) { gphotosTrashList(p); })},
        {"gphotos-tab ", true, [](AppState&, const QString& a) {
             post(InAppEvent::GooglePhotosTab, {{QStringLiteral("object"), a}});
         }},
        {"dump-gphotos", false, onPhotos("gphotos", [](GooglePhotos& p, const QString&) {
             writeStateFile(QStringLiteral("gphotos"), gphotosDump(p));
         })},
        {"dups-compare", false, [](AppState& s, const QString&) {
             s.duplicates().compareDuplicates(s.duplicates().dupGroups());
         }},
        {"fetch-first", false, [](AppState& s, const QString&) {
             if (const auto entry = s.shrink().shrinkCompareEntry())
                 s.shrink().fetchForCompare(*entry);
         }},
        {"start", false, [](AppState& s, const QString&) { s.backToStart(); }},
        {"dump-cloud", false, [](AppState& s, const QString&) {
             writeStateFile(QStringLiteral("cloud-tab"), cloudTabDump(s));
         }},
        {"confirm-pending", false, [](AppState& s, const QString&) { s.trash().confirmPendingClean(); }},
        {"insights", false, [](AppState& s, const QString&) { s.panelTab.set(PanelTab::Glance); }},
        {"tab glance", false, [](AppState& s, const QString&) { s.panelTab.set(PanelTab::Glance); }},
        {"history", false, [](AppState& s, const QString&) { s.trash().showHistory.set(true); }},
        {"feedback", false, [](AppState& s, const QString&) { s.showFeedback.set(true); }},
        {"trash", false, [](AppState& s, const QString&) { s.trash().showEmptyTrash.set(true); }},
        {"shrink-all", false, [](AppState& s, const QString&) { shrinkAll(s); }},
        {"preset ", true, [](AppState& s, const QString& a) { applyPreset(s, a); }},
        {"tab shrink", false, [](AppState& s, const QString&) { showShrinkFiles(s, ShrinkInfo::Kind::Video); }},
        {"shrink-first", false, [](AppState& s, const QString&) {
             if (const auto entry = s.shrink().shrinkCompareEntry())
                 s.shrink().shrink({*entry});
         }},
        {"compare-files ", true, [](AppState& s, const QString& a) { compareFiles(s, a); }},
        {"fake-result ", true, [](AppState& s, const QString& a) { s.trash().cleanResult.set(fakeResult(a)); }},
        {"show-app ", true, [](AppState& s, const QString& a) {
             // The path goes in as given, without the "~" expansion that nodeAt does.
             if (FileNode* n = s.node(a))
                 s.apps().showInApps(n);
         }},
        {"dump-insights-prompt", false, [](AppState& s, const QString&) {
             // With no prompt to show, nothing is written, so a file from an earlier run keeps its
             // old text.
             if (const auto text = insightsPromptDump(s))
                 writeStateFile(QStringLiteral("insights"), *text);
         }},
        {"cloud-provider ", true, [](AppState&, const QString& a) {
             writeStateFile(QStringLiteral("cloud"), cloudProviderDump(a));
         }},
        {"tour", false, [](AppState& s, const QString&) { showTour(s); }},
        {"tour next", false, [](AppState& s, const QString&) { advanceTour(s); }},
        {"fake-trash ", true, [](AppState& s, const QString& a) { fakeTrash(s, a); }},
        {"tab photos", false, [](AppState& s, const QString&) { showShrinkFiles(s, ShrinkInfo::Kind::Photo); }},
        {"compare zoom", false, [](AppState& s, const QString&) {
             // A toggle: sending the command twice brings back the former state, so a script has
             // to know where it starts.
             s.shrink().shrinkCompareZoomed.set(!s.shrink().shrinkCompareZoomed());
         }},
        {"compare chart", false, [](AppState& s, const QString&) {
             // The setter stores it under "shrinkCompare".
             s.shrink().shrinkCompare.set(!s.shrink().shrinkCompare());
         }},
        {"compare ", true, [](AppState& s, const QString& a) {
             // Looks for a file name, not a path, and takes the first item that has it. An unknown
             // name leaves id empty, which closes the preview.
             std::optional<QUuid> id;
             for (const ShrinkEntry& e : s.shrink().shrinkItems()) {
                 if (e.node && e.node->name() == a) {
                     id = e.id;
                     break;
                 }
             }
             s.shrink().shrinkPreviewID.set(id);
         }},
        {"tab audio", false, [](AppState& s, const QString&) { showShrinkFiles(s, ShrinkInfo::Kind::Audio); }},
        {"chart ", true, [](AppState& s, const QString& a) {
             // Anything other than "treemap" gives the circular chart, misspelled names included.
             s.chartStyle.set(a == QLatin1String("treemap") ? ChartStyle::Treemap : ChartStyle::Circular);
         }},
        {"hover ", true, [](AppState& s, const QString& a) { s.hovered.set(nodeAt(s, a)); }},
        {"compress-all", false, [](AppState& s, const QString&) {
             s.panelTab.set(PanelTab::Shrink);
             // The items come from the shrink model, but the duplicates model runs the
             // compression.
             s.duplicates().compress(s.shrink().compressItems());
         }},
        {"dump-shrink", false, [](AppState& s, const QString&) {
             writeStateFile(QStringLiteral("shrink"), shrinkDump(s));
         }},
        {"restore-first", false, [](AppState& s, const QString&) { restoreFirst(s); }},
        {"tab apps", false, [](AppState& s, const QString&) {
             s.panelTab.set(PanelTab::Apps);
             if (!s.apps().appsDidRun())
                 s.apps().loadApps();
         }},
        {"dump-apps", false, [](AppState& s, const QString&) {
             writeStateFile(QStringLiteral("apps"), appsDump(s, double(QDateTime::currentSecsSinceEpoch())));
         }},
        {"dump-mail", false, [](AppState&, const QString&) {
             writeStateFile(QStringLiteral("mail"), MailAccounts::debug());
         }},
        {"dump-state", false, [](AppState& s, const QString&) {
             writeStateFile(QStringLiteral("state"), stateLine(s));
         }},
        {"prune", false, [](AppState& s, const QString&) { s.pruneVanished(); }},
        {"dump-rules", false, [](AppState& s, const QString&) {
             // One command fills two files, both from the same dump, so rules and links describe
             // the same moment. Without a dump neither file is touched.
             if (const auto dump = rulesDump(s)) {
                 writeStateFile(QStringLiteral("rules"), dump->rules);
                 writeStateFile(QStringLiteral("links"), dump->links);
             }
         }},
        {"dump-big", false, [](AppState& s, const QString&) {
             writeStateFile(QStringLiteral("big"), bigDump(s));
         }},
        {"search ", true, [](AppState& s, const QString& a) { s.searchText.set(a); }},
        {"edit-folder ", true, [](AppState& s, const QString& a) {
             for (const Addon& addon : s.addons().addons()) {
                 if (addon.id == a) {
                     // editAsFolder reports its error through this string, and the command has
                     // nowhere to show it.
                     QString ignored;
                     s.addons().editAsFolder(addon, &ignored);
                     return;
                 }
             }
         }},
        {"dump-addons", false, [](AppState& s, const QString&) {
             writeStateFile(QStringLiteral("addons"), addonsDump(s));
         }},
        {"select-addon ", true, [](AppState&, const QString& a) {
             post(InAppEvent::SelectAddon, {{QStringLiteral("object"), a}});
         }},
        {"put-back-first", false, [](AppState& s, const QString&) {
             // A copy of the list, so the item passed to putBack stays valid if putting it back
             // changes the stored list.
             const QList<RemovedItem> removed = s.trash().removed();
             if (!removed.isEmpty())
                 s.trash().putBack(removed.first());
         }},
        {"undo-last", false, [](AppState& s, const QString&) {
             // Also a copy: the paths must outlast a change of cleanResult while they are being
             // put back.
             if (const auto result = s.trash().cleanResult())
                 s.trash().putBackAll(result->trashed);
         }},
        {"open-addons", false, [](AppState&, const QString&) { post(InAppEvent::OpenAddons); }},
        {"make-addon ", true, [](AppState& s, const QString& a) { makeAddon(s, a); }},
        {"zoom ", true, [](AppState& s, const QString& a) {
             if (FileNode* n = nodeAt(s, a))
                 s.zoom(n);
         }},
        {"present", false, [](AppState&, const QString&) {
             if (TestMode::windows().present)
                 TestMode::windows().present();
         }},
        {"stage", false, [](AppState&, const QString&) {
             if (TestMode::windows().stage)
                 TestMode::windows().stage();
         }},
        {"explain ", true, [](AppState& s, const QString& a) { s.explainRequest.set(Fmt::expandTilde(a)); }},
        {"unexplain", false, [](AppState& s, const QString&) { s.explainRequest.set(std::nullopt); }},
        {"tab clean", false, [](AppState& s, const QString&) { s.panelTab.set(PanelTab::Cleanup); }},
        {"close-insights", false, [](AppState& s, const QString&) { s.panelTab.set(PanelTab::Cleanup); }},
        {"unhover", false, [](AppState& s, const QString&) { s.hovered.set(nullptr); }},
        {"park", false, [](AppState&, const QString&) {
             // The window level is reset before parking, and each hook is optional by itself.
             const TestMode::WindowHooks& w = TestMode::windows();
             if (w.normalLevel)
                 w.normalLevel();
             if (w.park)
                 w.park();
         }},
        {"remove-test-addons", false, [](AppState& s, const QString&) {
             // The ids are collected before anything is removed, because remove changes the list
             // that the first loop walks through. Add-ons by other authors stay.
             QStringList ids;
             for (const Addon& addon : s.addons().addons())
                 if (addon.author == QLatin1String("Korvane"))
                     ids.append(addon.id);
             for (const QString& id : ids)
                 s.addons().remove(id);
         }},
    };
    return rows;
}

}  // namespace

// Finds the first row that fits and returns its index in table(), or -1. The comparison is
// case-sensitive. "chart treemap" fits the prefix "chart ", so six characters are cut and the
// argument is "treemap"; "chart" without the space fits no row.
int matchRow(const QString& text, QString* argument)
{
    const std::vector<Row>& rows = table();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString words = QString::fromUtf8(rows[i].text);
        const bool hit = rows[i].prefix ? text.startsWith(words) : text == words;
        if (!hit)
            continue;
        // argument may be null when just the row is wanted. It is written on a hit only, so after
        // -1 it still holds what the caller put there.
        if (argument)
            *argument = rows[i].prefix ? text.mid(words.size()) : QString();
        return int(i);
    }
    return -1;
}

QString rowText(int row)
{
    const std::vector<Row>& rows = table();
    // The result of matchRow can be passed straight in: -1 or an index past the end gives an empty
    // string.
    return row >= 0 && size_t(row) < rows.size() ? QString::fromUtf8(rows[size_t(row)].text) : QString();
}

void perform(const QString& text)
{
    // Does nothing when no app is registered or it has already been destroyed.
    const QPointer<AppState> state = TestMode::app();
    if (state)
        perform(*state, text);
}

void perform(AppState& state, const QString& text)
{
    QString argument;
    const int row = matchRow(text, &argument);
    if (row < 0)
        return;
    table()[size_t(row)].run(state, argument);
}

// Runs of separators count as one, and separators at either end are ignored, so an empty text
// gives an empty list.
QStringList pieces(const QString& text, QChar separator) { return text.split(separator, Qt::SkipEmptyParts); }

// Builds a made-up cleaning result from "<bytes> <anything>". "2048" gives 2048 freed bytes and an
// empty trashed list; "2048 x" gives the same with one trashed path. Text that is no number, or
// one too large for 64 bits, counts as 0.
CleanResult fakeResult(const QString& argument)
{
    const QStringList parts = pieces(argument, QLatin1Char(' '));
    CleanResult result;
    bool ok = false;
    const qlonglong freed = parts.isEmpty() ? 0 : parts.first().toLongLong(&ok);
    result.freed = ok ? freed : 0;
    result.changedDisk = true;
    // The second piece counts by being there; its text is not read.
    if (parts.size() >= 2)
        result.trashed = {QUrl::fromLocalFile(QStringLiteral("/nonexistent"))};
    return result;
}

namespace {
QString jobWord(const Job& job)
{
    // There is no default branch, so a compiler can warn when a new kind lacks a word. The empty
    // string after the switch covers a value outside the enum.
    switch (job.area.kind) {
    case Job::Area::Kind::Shrink: return QStringLiteral("Shrinking");
    case Job::Area::Kind::Duplicates: return QStringLiteral("Merging");
    case Job::Area::Kind::Compress: return QStringLiteral("Compressing");
    case Job::Area::Kind::Worth: return QStringLiteral("Moving");
    }
    return QString();
}
}  // namespace

// Sums up the app in one line of key=value fields, so a script can wait for a field to reach a
// value. It reads the state and changes nothing.
QString stateLine(const AppState& s)
{
    QStringList jobs;
    for (const Job& job : s.runningJobs()) {
        // A job with fewer than two items shows no count. Otherwise the item in progress is shown,
        // which is one more than those done, capped at the total: 0 of 3 done prints "1/3", and 3
        // of 3 prints "3/3", not "4/3".
        if (job.total < 2)
            jobs.append(jobWord(job) + QStringLiteral("…"));
        else
            jobs.append(QStringLiteral("%1 %2/%3").arg(jobWord(job)).arg(std::min(job.done + 1, job.total)).arg(job.total));
    }
    const auto pending = s.trash().pendingClean();
    const QString pendingWord = !pending ? QStringLiteral("none")
        : pending->checking              ? QStringLiteral("checking")
                                         : QStringLiteral("ready");
    int leftovers = 0;
    for (const BigItem& b : s.insights().bigItems())
        leftovers += b.leftoverReason ? 1 : 0;
    QString insights = QStringLiteral("none");
    // A headline that exists wins over loading, so during a reload the old one is still printed.
    // Insights without an overview count as absent.
    if (const auto& i = s.insights().insights(); i && i->overview)
        insights = i->overview->headline;
    else if (s.insights().insightsLoading())
        insights = QStringLiteral("loading");
    const FileNode* root = s.root();
    // Each arg call fills the lowest number left in the text built so far. The headline is free
    // text and must therefore go in last: placed earlier, a "%5" inside it would be taken for a
    // field. A root of -1 means that nothing is scanned, which tells it apart from an empty folder
    // of size 0.
    return QStringLiteral("root=%1 shrink=%2 jobs=%3 pending=%4 history=%5 big=%6 leftovers=%7 checking=%8 "
                          "dups=%9/%10 advisor=%11 insights=%12")
        .arg(root ? root->size : -1)
        .arg(s.shrink().shrinkItems().size())
        .arg(printedList(jobs))
        .arg(pendingWord)
        .arg(s.trash().history().size())
        .arg(printedFlag(s.insights().bigDidRun()))
        .arg(leftovers)
        .arg(printedFlag(s.insights().leftoversChecking()))
        .arg(printedFlag(s.duplicates().dupDidRun()))
        .arg(s.duplicates().dupGroups().size())
        .arg(s.advisor().aiRunning() ? QStringLiteral("running") : QStringLiteral("done"))
        .arg(insights);
}

}  // namespace korvane::automation
