#include "views/jobs/ActivityButton.h"
#include "views/results/ResultsActions.h"
#include "views/style/Popover.h"
#include "views/results/FileListView.h"
#include "views/results/ResultsScreen.h"
#include "views/results/TrashBar.h"
#include "views/shell/MainWindow.h"

#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "model/state/StateSettings.h"
#include "views/shell/MainWindowMenus.h"
#include "views/start/ScanningView.h"
#include "views/start/StartView.h"
#include "views/style/EmptyState.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {
const QString kGeometryKey = QStringLiteral("mainWindowGeometry");
constexpr int kPruneIntervalMs = 30 * 1000;

// ▸ RESULTS SCREEN PLACEHOLDER: replace this function's body with
//   `return new ResultsScreen(app, parent);` once src/views/results lands.
QWidget* makeResultsScreen(AppState& app, QWidget* parent)
{
    auto* screen = new ResultsScreen(app, parent);
    auto actions = ResultsActions::defaults(app);
    screen->setFileList(new FileListView(app, actions, screen));
    screen->setTrashBar(new TrashBar(app, actions, screen));
    screen->setActivityButton(new ActivityButton(app, screen));
    return screen;
}
}  // namespace

MainWindow::MainWindow(AppState& app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setWindowTitle(QStringLiteral("Korvane"));
    m_screens = new QStackedWidget(this);
    m_screens->setMinimumSize(960, 640);
    setCentralWidget(m_screens);
    m_start = new StartView(app, m_screens);
    m_scanning = new ScanningView(app, m_screens);
    m_results = makeResultsScreen(app, m_screens);
    m_screens->addWidget(m_start);
    m_screens->addWidget(m_scanning);
    m_screens->addWidget(m_results);
    // ▸ Settings window: StartView::settingsRequested connects here once it exists.

    // ▸ Application-wide sheets hang here, each driven by its state value
    //   and writing it back on close: add-on approval (addons().approval),
    //   the after-cleanup sheet (cleanResult), history (showHistory), the
    //   shrunk-file compare (testCompare), feedback (showFeedback) and
    //   emptying the Trash (showEmptyTrash).

    buildMenus();
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.phase)
            showPhase();
        if (which == &m_app.phase || which == &m_app.lastScan || which == &m_app.tourStep
            || which == &m_app.focus || which == &m_app.cleaning || which == &m_app.jobs)
            refreshMenus();
    });
    connect(&InAppNotifications::instance(), &InAppNotifications::posted, this,
            [](const QString& name, const QVariantMap&) {
                // ▸ "korvane.openAddons" / "korvane.openGooglePhotos" open those
                //   windows here once they exist.
                (void)name;
            });

    // Vanished files: once when the application becomes active and every
    // 30 seconds while it is. ▸ The prune itself (AppState::pruneVanished,
    // from the cleaning area) is called from pruneNow below once it lands.
    m_pruneLoop.setInterval(kPruneIntervalMs);
    m_pruneLoop.setTimerType(Qt::VeryCoarseTimer);

    restoreGeometryFromSettings();
    showPhase();
    refreshMenus();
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
    add(file, QStringLiteral("Look at a Folder\u2026"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { m_app.pickFolder(); });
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
    QAction* quit = file->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    QMenu* addons = menuBar()->addMenu(QStringLiteral("Add-ons"));
    QAction* manage = add(addons, QStringLiteral("Manage Add-ons\u2026"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A),
                          [] { InAppNotifications::instance().post(QStringLiteral("korvane.openAddons")); });
    Q_UNUSED(manage);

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
    // ▸ "Show Tour" calls AppState::showTour() once the onboarding tour lands.
    add(help, QStringLiteral("Show Tour"), QKeySequence(), [] {});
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
    f.cleaning = m_app.cleaning();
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
        m_screens->setCurrentWidget(m_scanning);
        break;
    case Phase::Results:
        m_screens->setCurrentWidget(m_results);
        break;
    }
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
    // Only the first showing measures the Trash, and only when nobody has.
    if (!m_app.trashSize())
        m_app.measureTrash();
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_pruneLoop.start();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    StateSettings::userDefaults()->setValue(kGeometryKey, saveGeometry());
    m_pruneLoop.stop();
    QMainWindow::closeEvent(event);
}

}  // namespace korvane
