#include "views/shell/MainWindow.h"

#include "ai/AppSettings.h"
#include "model/addons/AddonHost.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "model/state/AppStateTour.h"
#include "model/state/InAppNotifications.h"
#include "model/state/StateSettings.h"
#include "model/trash/TrashState.h"
#include "platform/MemoryPrefault.h"
#include "platform/StartClock.h"
#include "views/feedback/FeedbackSheet.h"
#include "views/feedback/UsefulQuestion.h"
#include "views/jobs/ActivityButton.h"
#include "views/results/AfterCleanupSheet.h"
#include "views/results/EmptyTrashReview.h"
#include "views/results/FileListView.h"
#include "views/results/FreeSpaceLine.h"
#include "views/results/HistoryWindow.h"
#include "views/results/ResultsActions.h"
#include "views/results/ResultsScreen.h"
#include "views/results/TrashBar.h"
#include "views/shell/FolderPicker.h"
#include "views/shell/MainWindowMenus.h"
#include "views/settings/SettingsView.h"
#include "views/style/SheetBinding.h"
#include "views/FeatureViews.h"
#include "views/shell/SingleWindow.h"
#include "views/start/ScanningView.h"
#include "views/start/StartView.h"
#include "views/style/Popover.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QShowEvent>
#include <QStackedWidget>

namespace korvane {

namespace {
const QString kGeometryKey = QStringLiteral("mainWindowGeometry");

QWidget* makeResultsScreen(AppState& app, const std::shared_ptr<ResultsActions>& actions, QWidget* parent)
{
    auto* screen = new ResultsScreen(app, parent);
    screen->setFileList(new FileListView(app, actions, screen));
    screen->setTrashBar(new TrashBar(app, actions, screen));
    screen->setActivityButton(new ActivityButton(app, screen));
    // The charts' menu acts like the file list's.
    screen->setItemHooks([actions](FileNode* node) { actions->collect(node); },
                         [actions](FileNode* node) { actions->showInFileManager(node); });
    return screen;
}

// Opens the before/after comparison of shrunk files over `parent`, when the
// shrink area has installed it.
void openCompare(AppState& app, const QList<HistoryEntry>& entries, QWidget* parent)
{
    const auto& make = FeatureViews::installed().shrunkCompareSheet;
    QDialog* sheet = make ? make(app, entries, parent) : nullptr;
    if (!sheet)
        return;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}
}  // namespace

MainWindow::MainWindow(AppState& app, QWidget* parent, Opening opening) : QMainWindow(parent), m_app(app)
{
    setWindowTitle(QStringLiteral("Korvane"));
    m_screens = new QStackedWidget(this);
    setCentralWidget(m_screens);
    // The minimum is the whole window's, menu bar included: set on the
    // central widget, the menu bar's height came on top of it.
    setMinimumSize(960, 640);
    restoreGeometryFromSettings();
    if (opening == Opening::AtOnce)
        readyDrawingMemory();
    m_start = new StartView(app, m_screens);
    m_resultsActions = ResultsActions::defaults(app);
    m_screens->addWidget(m_start);
    connect(m_start, &StartView::settingsRequested, this, [this] { openSettings(); });

    buildMenus();
    buildSheets();
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.phase)
            showPhase();
        if (which == &m_app.phase || which == &m_app.lastScan || which == &m_app.tourStep
            || which == &m_app.focus || which == &m_app.trash().cleaning || which == &m_app.jobs)
            refreshMenus();
        if (which == &m_app.trash().cleanResult)
            syncSheet(SheetKind::CleanResult);
        else if (which == &m_app.trash().showHistory)
            syncSheet(SheetKind::History);
        else if (which == &m_app.shrink().testCompare)
            syncSheet(SheetKind::ShrunkCompare);
        else if (which == &m_app.showFeedback)
            syncSheet(SheetKind::Feedback);
        else if (which == &m_app.trash().showEmptyTrash)
            syncSheet(SheetKind::EmptyTrash);
    });
    connect(&app.addons(), &AddonHost::approvalChanged, this, [this] { syncSheet(SheetKind::AddonApproval); });
    connect(&InAppNotifications::instance(), &InAppNotifications::posted, this,
            [this](InAppEvent event, const QVariantMap& userInfo) { inAppRequest(event, userInfo); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::applicationStateChanged);

    // Vanished files: a wake every 30 seconds from showing to closing,
    // pruning only while the application is active.
    m_pruneLoop.setInterval(kPruneIntervalMs);
    m_pruneLoop.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_pruneLoop, &QTimer::timeout, this, &MainWindow::pruneLoopWake);

    showPhase();
    refreshMenus();

    // The scanning and results screens are made once the start screen has
    // painted, so the first paint doesn't wait for them (nor for the fonts
    // only they use); a screen a scan has already made is kept.
    installEventFilter(new platform::AfterFirstPaint(
        [this](platform::AfterFirstPaint& self) {
            scanningView();
            results();
            self.deleteLater();
        },
        this));
}

void MainWindow::readyDrawingMemory()
{
    // Made now, at the size it opens with (the native window too, unmapped),
    // the window's drawing memory is mapped on a worker while the screens
    // are built: the first paint writes all of it and otherwise faults it
    // in page by page (about 4 ms at the default size). Only page tables
    // change, so the paint may start before the worker ends. Only where the
    // memory exists once sized (X, and the offscreen platform); Wayland's is
    // picked at each paint. Not when the window opens maximized or full
    // screen, larger than its size now.
    const QString platform = QGuiApplication::platformName();
    if ((platform != QLatin1String("xcb") && platform != QLatin1String("offscreen"))
        || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    winId();
    QBackingStore* store = backingStore();
    if (!store)
        return;
    store->resize(size());
    const QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto* image = static_cast<const QImage*>(device);
    m_drawingMemory = std::make_unique<platform::MemoryPrefault>(image->constBits(), size_t(image->sizeInBytes()));
}

QWidget* MainWindow::results()
{
    if (m_results)
        return m_results;
    // Built from the state as it is now, like every screen; it acts only
    // while shown, so being made later changes nothing it shows.
    auto* screen = static_cast<ResultsScreen*>(makeResultsScreen(m_app, m_resultsActions, m_screens));
    m_results = screen;
    m_screens->addWidget(screen);
    connect(screen, &ResultsScreen::openAddonsRequested, this, [this] { openWindow(AppWindow::Addons); });
    connect(screen, &ResultsScreen::titlesChanged, this, &MainWindow::showTitle);
    return screen;
}

ScanningView* MainWindow::scanningView()
{
    if (m_scanning)
        return m_scanning;
    // Like the results screen: made from the state as it is now, once the
    // start screen has painted (or when a scan shows it first).
    m_scanning = new ScanningView(m_app, m_screens);
    m_screens->addWidget(m_scanning);
    return m_scanning;
}

QWidget* MainWindow::resultsView()
{
    return results();
}

MainWindow::~MainWindow()
{
    // The sheets go with the window's children; whatever they change in the
    // state on their way out must not reach this half-destroyed window.
    m_live = false;
    disconnect(&m_app, nullptr, this, nullptr);
    disconnect(&m_app.addons(), nullptr, this, nullptr);
    disconnect(&InAppNotifications::instance(), nullptr, this, nullptr);
}

void MainWindow::buildSheets()
{
    AppState& app = m_app;
    auto bind = [this](SheetKind kind, SheetBinding::Hooks hooks) {
        m_sheets.insert(kind, new SheetBinding(this, std::move(hooks)));
    };
    auto flag = [](StateValue<bool>& value) {
        return std::pair{std::function<bool()>([&value] { return value(); }),
                         std::function<void()>([&value] { value.set(false); })};
    };

    // An add-on's requests wait in line; the sheet shows the first. Closing
    // it without an answer refuses that request, then the next one shows.
    bind(SheetKind::AddonApproval,
         {[&app] { return app.addons().approval().has_value(); },
          [&app] { return app.addons().approval() ? app.addons().approval()->id.toString() : QString(); },
          [&app](QWidget* parent) -> QDialog* {
              const auto& make = FeatureViews::installed().addonApprovalSheet;
              return make ? make(app, *app.addons().approval(), parent) : nullptr;
          },
          [&app] { app.addons().refuseApproval(); }});

    // The after-cleanup sheet follows a newer result in place.
    bind(SheetKind::CleanResult,
         {[&app] { return app.trash().cleanResult().has_value(); },
          {},
          [this, &app](QWidget* parent) -> QDialog* {
              AfterCleanupSheet::Parts parts;
              parts.freeSpaceLine = [&app](const CleanResult& r, QWidget* p) -> QWidget* {
                  return new FreeSpaceLine(app, r, p);
              };
              parts.usefulQuestion = [](QWidget* p) -> QWidget* { return new UsefulQuestion(p); };
              if (FeatureViews::installed().shrunkCompareSheet)
                  parts.openCompare = [&app](const QList<HistoryEntry>& entries, QWidget* over) {
                      openCompare(app, entries, over);
                  };
              return new AfterCleanupSheet(app, m_resultsActions, *app.trash().cleanResult(), parent, std::move(parts));
          },
          [&app] { app.trash().cleanResult.set(std::nullopt); }});

    {
        auto [wanted, clear] = flag(app.trash().showHistory);
        bind(SheetKind::History, {wanted, {}, [this, &app](QWidget* parent) -> QDialog* {
                                      auto* sheet = new HistoryWindow(app, m_resultsActions, parent);
                                      if (FeatureViews::installed().shrunkCompareSheet)
                                          sheet->openCompare = [&app, sheet](const HistoryEntry& entry) {
                                              openCompare(app, {entry}, sheet);
                                          };
                                      return sheet;
                                  },
                                  clear});
    }

    // Only the automation mode sets testCompare.
    bind(SheetKind::ShrunkCompare,
         {[&app] { return app.shrink().testCompare().has_value(); },
          [&app] { return app.shrink().testCompare() ? app.shrink().testCompare()->id.toString() : QString(); },
          [&app](QWidget* parent) -> QDialog* {
              const auto& make = FeatureViews::installed().shrunkCompareSheet;
              if (!make)
                  return nullptr;
              QList<HistoryEntry> entries;
              for (const auto& entry : app.shrink().testCompare()->entries)
                  if (entry)
                      entries.append(*entry);
              return make(app, entries, parent);
          },
          [&app] { app.shrink().testCompare.set(std::nullopt); }});

    {
        auto [wanted, clear] = flag(app.showFeedback);
        bind(SheetKind::Feedback,
             {wanted, {}, [&app](QWidget* parent) -> QDialog* { return new FeedbackSheet(app, parent); }, clear});
    }
    {
        auto [wanted, clear] = flag(app.trash().showEmptyTrash);
        bind(SheetKind::EmptyTrash, {wanted, {}, [this, &app](QWidget* parent) -> QDialog* {
                                         auto* sheet = new EmptyTrashReview(app, m_resultsActions, parent);
                                         if (FeatureViews::installed().shrunkCompareSheet)
                                             sheet->setOpenCompare([&app, sheet](const HistoryEntry& entry) {
                                                 openCompare(app, {entry}, sheet);
                                             });
                                         return sheet;
                                     },
                                     clear});
    }
}

void MainWindow::syncSheet(SheetKind kind)
{
    // Sheets hang on the window on screen; a value set meanwhile shows its
    // sheet when the window is shown.
    if (m_live)
        m_sheets.value(kind)->sync();
}

QDialog* MainWindow::sheet(SheetKind kind) const
{
    SheetBinding* binding = m_sheets.value(kind);
    return binding ? binding->sheet() : nullptr;
}

SingleWindow* MainWindow::window(AppWindow id) const
{
    return id == AppWindow::Addons ? m_addonsWindow.get() : m_photosWindow.get();
}

SingleWindow* MainWindow::openWindow(AppWindow id)
{
    std::unique_ptr<SingleWindow>& slot = id == AppWindow::Addons ? m_addonsWindow : m_photosWindow;
    if (!slot) {
        QWidget* content = nullptr;
        if (id == AppWindow::Addons) {
            const auto& make = FeatureViews::installed().addonsView;
            content = make ? make(m_app, nullptr) : nullptr;
        } else {
            const auto& make = FeatureViews::installed().googlePhotosView;
            content = make ? make(nullptr) : nullptr;
        }
        slot.reset(new SingleWindow(
            id == AppWindow::Addons ? SingleWindowKind::addons() : SingleWindowKind::googlePhotos(), content));
    }
    slot->bringForward();
    return slot.get();
}

SettingsView* MainWindow::openSettings(const QString& tab)
{
    if (!m_settingsWindow) {
        // The later areas' tabs (check-ups, add-ons) come in through FeatureViews.
        m_settingsWindow = std::make_unique<SettingsView>(m_app, AppSettings::shared(),
                                                          FeatureViews::installed().settingsTabs);
    }
    if (!tab.isEmpty())
        m_settingsWindow->showTab(tab);
    m_settingsWindow->bringForward();
    return m_settingsWindow.get();
}

void MainWindow::inAppRequest(InAppEvent event, const QVariantMap& userInfo)
{
    if (!m_live)
        return;
    if (event == InAppEvent::OpenAddons)
        openWindow(AppWindow::Addons);
    else if (event == InAppEvent::OpenGooglePhotos)
        openWindow(AppWindow::GooglePhotos);
    else if (event == InAppEvent::OpenSettings)
        openSettings(userInfo.value(QStringLiteral("tab")).toString());
}

void MainWindow::applicationStateChanged(Qt::ApplicationState state)
{
    if (m_live && state == Qt::ApplicationActive)
        m_app.pruneVanished();
}

void MainWindow::pruneLoopWake()
{
    const auto& active = m_app.services().appIsActive;
    if (active && active())
        m_app.pruneVanished();
}

void MainWindow::buildMenus()
{
    auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* a = menu->addAction(text);
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        m_actions.append(a);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("Look at a Folder\u2026"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { pickFolder(m_app, this); });
    add(file, QStringLiteral("Rescan"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
        if (!action(QStringLiteral("Rescan"))->isEnabled())
            return;
        if (const auto last = m_app.lastScan())
            m_app.startScan(*last);
    });
    file->addSeparator();
    add(file, QStringLiteral("Back to Disks"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_BracketLeft),
        [this] { m_app.backToStart(); });
    file->addSeparator();
    QAction* settings = add(file, QStringLiteral("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                            [this] { openSettings(); });
    settings->setMenuRole(QAction::PreferencesRole);
    QAction* quit = file->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    QMenu* addons = menuBar()->addMenu(QStringLiteral("Add-ons"));
    add(addons, QStringLiteral("Manage Add-ons\u2026"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A),
        [this] { openWindow(AppWindow::Addons); });

    QMenu* navigate = menuBar()->addMenu(QStringLiteral("Navigate"));
    add(navigate, QStringLiteral("Search by Name"), QKeySequence(Qt::CTRL | Qt::Key_F),
        [this] { m_app.searchFocusRequest.set(m_app.searchFocusRequest() + 1); });
    add(navigate, QStringLiteral("Up One Level"), QKeySequence(Qt::CTRL | Qt::Key_Up), [this] {
        FileNode* f = m_app.focus();
        if (f && f->parent) {
            m_app.focus.set(f->parent);
            if (m_app.hovered())
                m_app.hovered.set(nullptr);
        }
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("Show Tour"), QKeySequence(), [this] { showTour(m_app); });
    add(help, QStringLiteral("Send Feedback\u2026"), QKeySequence(), [this] { m_app.showFeedback.set(true); });
    help->addSeparator();
    // No updater on this platform: shown, never enabled.
    QAction* updates = help->addAction(QStringLiteral("Check for Updates\u2026"));
    updates->setEnabled(false);
    m_actions.append(updates);
}

QAction* MainWindow::action(const QString& text) const
{
    for (QAction* a : m_actions) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void MainWindow::refreshMenus()
{
    MenuRules::Facts f;
    f.phase = m_app.phase();
    f.hasLastScan = m_app.lastScan().has_value();
    f.tourShowing = m_app.tourStep().has_value();
    f.focusHasParent = m_app.focus() && m_app.focus()->parent;
    f.cleaning = m_app.trash().cleaning();
    f.jobRunning = !m_app.runningJobs().isEmpty();
    action(QStringLiteral("Rescan"))->setEnabled(MenuRules::rescan(f));
    action(QStringLiteral("Back to Disks"))->setEnabled(MenuRules::backToDisks(f));
    action(QStringLiteral("Search by Name"))->setEnabled(MenuRules::searchByName(f));
    action(QStringLiteral("Up One Level"))->setEnabled(MenuRules::upOneLevel(f));
    action(QStringLiteral("Show Tour"))->setEnabled(MenuRules::showTour(f));
}

QWidget* MainWindow::currentScreen() const
{
    return m_screens->currentWidget();
}

void MainWindow::showPhase()
{
    switch (m_app.phase()) {
    case Phase::Start:
        m_screens->setCurrentWidget(m_start);
        break;
    case Phase::Scanning:
        m_screens->setCurrentWidget(scanningView());
        break;
    case Phase::Results:
        m_screens->setCurrentWidget(results());
        // The stack hands the old page's focus to the first button it finds
        // ("Disks"); the results start on their content instead.
        static_cast<ResultsScreen*>(results())->focusContent();
        break;
    }
    showTitle();
}

// The results screen names its root in the title; the other screens are
// just the application. (The subtitle stays in the results screen's own bar:
// title bars here have no second line.)
void MainWindow::showTitle()
{
    const bool onResults = m_app.phase() == Phase::Results && !results()->windowTitle().isEmpty();
    setWindowTitle(onResults ? results()->windowTitle() : QStringLiteral("Korvane"));
}

void MainWindow::restoreGeometryFromSettings()
{
    resize(defaultSize());
    const QByteArray stored = StateSettings::userDefaults()->value(kGeometryKey).toByteArray();
    if (!stored.isEmpty())
        restoreGeometry(stored);  // a stored geometry that does not decode keeps the default
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A restore from the taskbar is not a new showing.
    if (event->spontaneous() || m_live)
        return;
    m_live = true;
    // Measured once, unless nobody has yet (also when the window is opened again).
    if (!m_app.trash().trashSize())
        m_app.trash().measureTrash();
    m_pruneLoop.start();
    for (SheetBinding* binding : std::as_const(m_sheets))
        binding->sync();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    StateSettings::setValue(kGeometryKey, saveGeometry());
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || !m_live)
        return;
    m_live = false;
    // An add-on's request on screen is answered: closing the window refuses
    // it, as closing its sheet would (the add-on is waiting on it). The
    // requests behind it show at the next showing.
    if (QDialog* approval = sheet(SheetKind::AddonApproval))
        approval->reject();
    // The other sheets go with the window; their values stay for the next showing.
    for (SheetBinding* binding : std::as_const(m_sheets))
        binding->drop();
    // The loop ends like a cancelled wait: its last wake still runs once.
    m_pruneLoop.stop();
    pruneLoopWake();
}

}  // namespace korvane
