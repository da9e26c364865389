// The guards' screens: the sheet that keeps an item from growing back for a
// guarded log file, for a folder with its count of old items and for a
// folder it cannot clear (the hint), and the Check-ups settings tab with
// guards and a message, and with changed settings of other applications. Everything lives in a throw-away home folder.
#include "Gallery.h"

#include "app/RealServices.h"
#include "model/guards/AppSettingFix.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GuardsState.h"
#include "model/guards/GuardsClock.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/ScanTree.h"
#include "model/state/AppState.h"
#include "platform/PreferenceStore.h"
#include "views/guards/CheckupSettings.h"
#include "views/guards/PreventSheet.h"
#include "views/style/Label.h"
#include "views/style/Theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// A settings store that takes every value and keeps none (its read-back
// fails, as when another program holds the setting).
class StubbornStore : public platform::PreferenceStore {
public:
    std::optional<QString> range(const QString&, const QString&) override { return QStringLiteral("b"); }
    std::optional<QString> get(const QString&, const QString&) override { return QStringLiteral("true"); }
    bool set(const QString&, const QString&, const QString&) override { return true; }
};

AppState& guardsGalleryState()
{
    gallery::throwawayHome();
    StateServices s = realServices();
    s.listVolumes = [] { return QList<VolumeInfo>{}; };
    s.runEvictionLoop = false;
    s.noAI = true;
    s.arguments = {QStringLiteral("korvane")};
    return *new AppState(s);  // lives as long as the gallery process
}

void guardsGalleryFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A node of a small scan tree at `path` (a file or folder of `size` bytes).
FileNode* guardsGalleryNode(const QString& path, int64_t size, bool folder)
{
    static TreeHandle tree = ScanTree::create();
    const QString parentPath = path.section(QLatin1Char('/'), 0, -2);
    FileNode* parent = tree->makeNode(parentPath, 0, true, 0);
    tree->setRootPath(parent, parentPath);
    FileNode* node = tree->makeNode(path.section(QLatin1Char('/'), -1), size, folder, 1.7e9);
    tree->appendChild(parent, node);
    return node;
}

// The sheet over an empty page, drawn once its background checks answered.
// Whether the hourly watch can be scheduled, as on a desktop whose systemd
// user service runs (or, with `unscheduled`, one where it doesn't).
PreventSheet::ScheduleCheck guardsGallerySchedule(bool unscheduled)
{
    return [unscheduled]() -> std::optional<QString> {
        if (unscheduled)
            return QStringLiteral("no systemd user service");
        return std::nullopt;
    };
}

QWidget* preventScreen(gallery::Shot& shot, AppState& app, FileNode* node, const QString& clickAfter = QString(),
                       std::function<void(PreventSheet*)> act = {}, bool unscheduled = false)
{
    QVBoxLayout* column = nullptr;
    QWidget* root = gallery::page(column);
    column->addWidget(new Label(QStringLiteral("Results"), TextStyle::title2, Token::text2, root));
    column->addStretch(1);
    auto* sheet = new PreventSheet(app, node, root, guardsGallerySchedule(unscheduled));
    shot.overlay = [sheet, node, clickAfter, act](QImage& image, QWidget* r) {
        // The texts follow whether a schedule can run: drawn once that answered.
        if (!sheet->state().canSchedule) {
            QEventLoop schedule;
            QObject::connect(sheet, &PreventSheet::scheduleChecked, &schedule, &QEventLoop::quit);
            QTimer::singleShot(5000, &schedule, &QEventLoop::quit);
            schedule.exec();
        }
        QEventLoop wait;
        QObject::connect(sheet, &PreventSheet::checked, &wait, &QEventLoop::quit);
        const bool waits = node->isDirectory() || node->path().contains(QLatin1String("/app_userdata/"));
        QTimer::singleShot(waits ? 5000 : 0, &wait, &QEventLoop::quit);
        sheet->show();
        wait.exec();
        QCoreApplication::processEvents();
        if (!clickAfter.isEmpty()) {
            if (QPushButton* b = sheet->button(clickAfter))
                b->click();
        }
        if (act)
            act(sheet);
        if (!clickAfter.isEmpty() || act) {
            // The sheet shows rebuilt content and fits its height to it over
            // the next few turns; painted before, its rows are still laid
            // out at the old content's height (wrapped lines cut).
            QEventLoop settle;
            QTimer::singleShot(300, &settle, &QEventLoop::quit);
            settle.exec();
        }
        gallery::paintSheetOnto(image, r, sheet);
    };
    return root;
}

QWidget* makePreventFile(gallery::Shot& shot)
{
    AppState& app = guardsGalleryState();
    const QString log = gallery::throwawayHome() + QStringLiteral("/.local/share/server/logs/server.log");
    guardsGalleryFile(log);
    SizeGuards::add({log, 500'000'000});
    return preventScreen(shot, app, guardsGalleryNode(log, 2'400'000'000, false));
}

// A limit picked, then "Done": the sheet says it isn't set instead of closing.
QWidget* makePreventUnapplied(gallery::Shot& shot)
{
    AppState& app = guardsGalleryState();
    const QString log = gallery::throwawayHome() + QStringLiteral("/.cache/editor/trace.log");
    guardsGalleryFile(log);
    return preventScreen(shot, app, guardsGalleryNode(log, 900'000'000, false), QString(), [](PreventSheet* sheet) {
        QComboBox* picker = sheet->limitPicker();
        picker->setCurrentIndex(picker->findText(QStringLiteral("100 MB")));
        Q_EMIT picker->activated(picker->currentIndex());
        QCoreApplication::processEvents();
        for (QPushButton* b : sheet->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Done"))
                b->click();
    });
}

QWidget* makePreventFolder(gallery::Shot& shot)
{
    AppState& app = guardsGalleryState();
    const QString folder = gallery::throwawayHome() + QStringLiteral("/Downloads");
    for (int i = 0; i < 14; ++i)
        guardsGalleryFile(folder + QStringLiteral("/installer-%1.zip").arg(i));
    // The files were made just now: "now" is set 100 days on, so they count as old.
    GuardsClock::setForTesting([] { return QDateTime::currentDateTimeUtc().addDays(100); });
    return preventScreen(shot, app, guardsGalleryNode(folder, 7'800'000'000, true));
}

// The same two boxes on a desktop where no schedule can run: what happens
// when the guard is set, and that nothing checks it every hour.
QWidget* makePreventFileUnscheduled(gallery::Shot& shot)
{
    AppState& app = guardsGalleryState();
    const QString log = gallery::throwawayHome() + QStringLiteral("/.local/share/server/logs/server.log");
    guardsGalleryFile(log);
    SizeGuards::add({log, 500'000'000});
    return preventScreen(shot, app, guardsGalleryNode(log, 2'400'000'000, false), QString(), {}, true);
}

QWidget* makePreventFolderUnscheduled(gallery::Shot& shot)
{
    AppState& app = guardsGalleryState();
    const QString folder = gallery::throwawayHome() + QStringLiteral("/Downloads");
    for (int i = 0; i < 14; ++i)
        guardsGalleryFile(folder + QStringLiteral("/installer-%1.zip").arg(i));
    GuardsClock::setForTesting([] { return QDateTime::currentDateTimeUtc().addDays(100); });
    FolderGuards::add({folder, 30});
    return preventScreen(shot, app, guardsGalleryNode(folder, 7'800'000'000, true), QString(), {}, true);
}

QWidget* makePreventHint(gallery::Shot& shot)
{
    AppState& app = guardsGalleryState();
    const QString folder = gallery::throwawayHome() + QStringLiteral("/Documents");
    guardsGalleryFile(folder + QStringLiteral("/notes.txt"));
    return preventScreen(shot, app, guardsGalleryNode(folder, 3'100'000'000, true));
}

QWidget* makePreventGodot(gallery::Shot& shot)
{
    AppState& app = guardsGalleryState();
    const QString home = gallery::throwawayHome();
    guardsGalleryFile(home + QStringLiteral("/games/space-miner/project.godot"),
                      "[application]\nconfig/name=\"Space Miner\"\n");
    TreeHandle tree = ScanTree::create();
    FileNode* root = tree->makeNode(home, 0, true, 0);
    tree->setRootPath(root, home);
    FileNode* games = tree->makeNode(QStringLiteral("games"), 0, true, 0);
    tree->appendChild(root, games);
    FileNode* project = tree->makeNode(QStringLiteral("space-miner"), 0, true, 0);
    tree->appendChild(games, project);
    tree->appendChild(project, tree->makeNode(QStringLiteral("project.godot"), 4096, false, 1.7e9));
    app.setTree(tree, root);
    app.root.set(root);
    const QString log = home + QStringLiteral("/.local/share/godot/app_userdata/Space Miner/logs/godot.log");
    guardsGalleryFile(log);
    // The AI found the game's own switch; this settings store will not keep it.
    AppSettingFix::setStoreForTesting(std::make_shared<StubbornStore>());
    SettingChange change;
    change.domain = QStringLiteral("org.example.SpaceMiner");
    change.key = QStringLiteral("verbose-logging");
    change.isBool = true;
    change.oldValue = 1;
    change.newValue = 0;
    FixProposal proposal;
    proposal.setting = change;
    app.guards().preventProposal.set(proposal);
    return preventScreen(shot, app, guardsGalleryNode(log, 1'900'000'000, false), QStringLiteral("Set it to off"));
}

QWidget* makeCheckupsTab(gallery::Shot&)
{
    AppState& app = guardsGalleryState();
    const QString home = gallery::throwawayHome();
    SizeGuards::add({home + QStringLiteral("/.local/share/server/logs/server.log"), 500'000'000});
    SizeGuards::add({QStringLiteral("/srv/games/godot/app_userdata/Space Miner/logs/godot.log"), 100'000'000});
    FolderGuards::add({home + QStringLiteral("/Downloads"), 30});
    // As on a desktop without a running systemd user service.
    return new CheckupSettings(app, nullptr, [] {
        return std::optional<QString>(QStringLiteral("Check-ups can't be scheduled here: they need the systemd user "
                                                     "service, which isn't running on this computer."));
    });
}

// The same tab once Korvane changed two other applications' settings (a
// switch and a number), each with its Undo.
QWidget* makeCheckupsChanges(gallery::Shot&)
{
    AppState& app = guardsGalleryState();
    const QString home = gallery::throwawayHome();
    SizeGuards::add({home + QStringLiteral("/.local/share/server/logs/server.log"), 500'000'000});
    FolderGuards::add({home + QStringLiteral("/Downloads"), 30});
    SettingChange verbose;
    verbose.domain = QStringLiteral("org.example.SpaceMiner");
    verbose.key = QStringLiteral("verbose-logging");
    verbose.isBool = true;
    verbose.oldValue = 1;
    verbose.newValue = 0;
    verbose.date = QDateTime::currentDateTimeUtc();
    SettingChange keep;
    keep.domain = QStringLiteral("org.example.PhotoEditor.history");
    keep.key = QStringLiteral("keep-snapshots-days");
    keep.oldValue = 90;
    keep.newValue = 7;
    keep.date = QDateTime::currentDateTimeUtc();
    AppSettingFix::setApplied({verbose, keep});
    // As on a desktop whose systemd user service runs.
    return new CheckupSettings(app, nullptr, [] { return std::optional<QString>(); });
}

}  // namespace

KORVANE_GALLERY_SCREEN("prevent-file", makePreventFile);
KORVANE_GALLERY_SCREEN("prevent-unapplied", makePreventUnapplied);
KORVANE_GALLERY_SCREEN("prevent-folder", makePreventFolder);
KORVANE_GALLERY_SCREEN("prevent-hint", makePreventHint);
KORVANE_GALLERY_SCREEN("prevent-file-unscheduled", makePreventFileUnscheduled);
KORVANE_GALLERY_SCREEN("prevent-folder-unscheduled", makePreventFolderUnscheduled);
KORVANE_GALLERY_SCREEN("prevent-godot", makePreventGodot);
KORVANE_GALLERY_SCREEN("settings-checkups", makeCheckupsTab);
KORVANE_GALLERY_SCREEN("settings-checkups-changes", makeCheckupsChanges);
