#include "app/LaunchMode.h"

#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/RunningApps.h"
#include "model/cleanup/UserRuleStore.h"
#include "model/guards/BackgroundRun.h"
#include "model/guards/CheckupRun.h"
#include "model/guards/Watcher.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/Fmt.h"
#include "model/scan/FullDiskAccess.h"
#include "model/scan/RunningApp.h"
#include "model/scan/Volumes.h"
#include "platform/BackgroundNotifier.h"
#include "platform/DirReader.h"
#include "platform/ProcessInfo.h"
#include "platform/SingleInstance.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <cstdio>
#include <functional>

namespace korvane {

LaunchMode chooseLaunchMode(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--checkup")))
        return LaunchMode::Checkup;
    if (arguments.contains(QStringLiteral("--watch")))
        return LaunchMode::Watch;
    if (arguments.contains(QStringLiteral("--admin-scan")))
        return LaunchMode::AdminScan;
    return LaunchMode::Windowed;
}

namespace {
const char* const kHelp =
    "Usage: korvane [OPTION...]\n"
    "Finds what fills your disk and cleans it up safely.\n"
    "\n"
    "  korvane                          open the window\n"
    "  korvane --scan FOLDER            open the window and scan FOLDER\n"
    "  korvane --scan FOLDER --print-report [--clean]\n"
    "                                   scan without a window and print the Clean Up list;\n"
    "                                   with --clean, clean the ticked entries first\n"
    "  korvane --checkup [--checkup-root FOLDER] [--dry-run]\n"
    "                                   one background check-up of the drive that holds\n"
    "                                   your home folder (or FOLDER); --dry-run prints one\n"
    "                                   line instead of saving and notifying\n"
    "  korvane --watch                  one hourly pass: keeps your guarded files and\n"
    "                                   folders in check, warns of fast growth\n"
    "  korvane --test-window [--no-ai] [--recording]\n"
    "                                   the window, driven over the session bus\n"
    "  korvane --admin-scan --out FILE [FOLDER...]\n"
    "                                   the administrator's scan (the window starts it)\n"
    "  korvane --help                   show this help\n"
    "  korvane --version                show the version\n"
    "\n"
    "FOLDER may start with ~ for your home folder.\n"
    "Exit status: 0 done; 1 a folder that can't be read, or started as the\n"
    "administrator; 2 an unknown option or one without its value.\n";

// Korvane's own options, exactly as written, and what follows each (none
// for a switch).
struct OwnOption {
    const char* name;
    const char* value;
};
constexpr OwnOption kOwnOptions[] = {
    {"--scan", "a folder"}, {"--print-report", nullptr}, {"--clean", nullptr},
    {"--checkup", nullptr}, {"--checkup-root", "a folder"}, {"--dry-run", nullptr},
    {"--watch", nullptr}, {"--test-window", nullptr}, {"--no-ai", nullptr},
    {"--recording", nullptr}, {"--admin-scan", nullptr}, {"--out", "a file"},
    {"--help", nullptr}, {"-h", nullptr}, {"--version", nullptr},
};
// The options every Qt application takes (with one or two dashes, the value
// after a blank or an "="), which the application object removes itself.
const QStringList kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session", "style", "stylesheet", "display", "geometry", "title", "name", "qmljsdebugger"};
const QStringList kQtSwitches = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

const OwnOption* ownOption(const QString& argument)
{
    for (const OwnOption& o : kOwnOptions) {
        if (argument == QLatin1String(o.name))
            return &o;
    }
    return nullptr;
}

LaunchAnswer refusal(const QString& what)
{
    return {2, {}, QStringLiteral("korvane: ") + what + QStringLiteral(". Try 'korvane --help'.\n")};
}

// Checks the arguments after the program's name, each in its place (an
// option's value is skipped).
std::optional<LaunchAnswer> refuseWhatIsNotKnown(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (const OwnOption* own = ownOption(a)) {
            if (!own->value)
                continue;
            if (i + 1 >= arguments.size())
                return refusal(QStringLiteral("option '") + a + QStringLiteral("' needs ") + QLatin1String(own->value));
            ++i;
            continue;
        }
        if (a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
            const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
            if (kQtSwitches.contains(name))
                continue;
            if (kQtOptionsWithValue.contains(name)) {
                if (!a.contains(QLatin1Char('=')))
                    ++i;
                continue;
            }
            return refusal(QStringLiteral("unknown option '") + a + QLatin1Char('\''));
        }
        return refusal(QStringLiteral("unexpected argument '") + a + QLatin1Char('\''));
    }
    return std::nullopt;
}

}  // namespace

std::optional<LaunchAnswer> answerArguments(const QStringList& arguments)
{
    const QStringList given = arguments.mid(1);
    if (given.contains(QStringLiteral("--help")) || given.contains(QStringLiteral("-h")))
        return LaunchAnswer{0, QString::fromUtf8(kHelp), {}};
    if (given.contains(QStringLiteral("--version")))
        return LaunchAnswer{0, QStringLiteral("korvane " KORVANE_VERSION "\n"), {}};
    // The privileged scan, started by the application itself, takes any
    // folders and answers its own arguments with its own statuses.
    const LaunchMode mode = chooseLaunchMode(arguments);
    if (mode == LaunchMode::AdminScan)
        return std::nullopt;
    if (auto refused = refuseWhatIsNotKnown(arguments))
        return refused;
    // A report run without a folder would wait for a scan that never starts.
    if (mode == LaunchMode::Windowed && given.contains(QStringLiteral("--print-report"))
        && !given.contains(QStringLiteral("--scan")))
        return refusal(QStringLiteral("'--print-report' needs '--scan FOLDER'"));
    return std::nullopt;
}

std::optional<LaunchAnswer> refuseUnreadableFolder(LaunchMode mode, const QStringList& arguments)
{
    QString folder;
    if (mode == LaunchMode::Checkup) {
        folder = Checkup::rootArgument(arguments, Fmt::home());
    } else if (mode == LaunchMode::Windowed && arguments.contains(QStringLiteral("--print-report"))) {
        const qsizetype at = arguments.indexOf(QStringLiteral("--scan"), 1);
        if (at >= 1 && at + 1 < arguments.size())
            folder = QDir::cleanPath(Fmt::expandTilde(arguments.at(at + 1)));
    }
    if (folder.isEmpty())
        return std::nullopt;
    const int error = platform::directoryOpenError(QFile::encodeName(folder).toStdString());
    if (!error)
        return std::nullopt;
    return LaunchAnswer{1, {},
                        QStringLiteral("korvane: can't read the folder ") + folder + QStringLiteral(": ")
                            + platform::errorText(error) + QLatin1Char('\n')};
}

int tell(const LaunchAnswer& answer)
{
    const QByteArray out = answer.out.toLocal8Bit(), err = answer.err.toLocal8Bit();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    std::fwrite(err.constData(), 1, size_t(err.size()), stderr);
    return answer.status;
}

namespace {
// How long a run that posted stays to hand a click on to the windowed app.
constexpr int kListenMs = 30 * 60 * 1000;

// Nobody holds the single-instance name: start the windowed program and
// hand it the action once it has claimed the name.
void startWindowedWith(const QString& action)
{
    if (!QProcess::startDetached(RunningApp::realPath(), {}))
        return;
    platform::SingleInstance instance;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20'000 && !instance.forward(action))
        QThread::msleep(250);
}

BackgroundRun realBackgroundRun(LaunchMode mode, platform::BackgroundNotifier& notifier)
{
    BackgroundRun run;
    run.listVolumes = [] { return Volumes::list(); };
    run.fullDiskAccess = [] { return FullDiskAccess::probe(); };
    run.scan = [](const QString& path, TreeHandle& tree) {
        auto scanner = DiskScanner::forPath(path, false);
        FileNode* root = scanner->scan(path);
        tree = scanner->tree();
        return root;
    };
    run.loadUserRules = [] { return UserRuleStore::load(); };
    // The running applications as they were at launch (taken on the main
    // thread), for the check-up's rules; the guard pass asks no rule, so it
    // doesn't walk every process.
    const RunningApps running = mode == LaunchMode::Checkup ? RunningApps::now() : RunningApps();
    run.ruleSuggestions = [running](FileNode* root, const TreeHandle& tree) {
        const CandidateFinder::Result found = CandidateFinder::find(root, running, tree);
        return QList<Suggestion>(found.rules.begin(), found.rules.end());
    };
    run.effectiveAction = [](const Suggestion& s) { return s.effectiveAction(); };
    run.notify = [&notifier](const QString& id, const QString& title, const QString& body, const QString& action) {
        notifier.post(id, title, body, action);
    };
    run.print = [](const QString& text) {
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    };
    run.home = Fmt::home();
    return run;
}
}  // namespace

int runWaitingMode(LaunchMode mode, const QStringList& arguments)
{
    if (mode != LaunchMode::Checkup && mode != LaunchMode::Watch)
        return 0;
    platform::BackgroundNotifier notifier(QDBusConnection::sessionBus(),
                                          QString::fromLatin1(platform::SingleInstance::kService), &startWindowedWith);
    const BackgroundRun services = realBackgroundRun(mode, notifier);
    std::function<void()> work;
    if (mode == LaunchMode::Checkup) {
        const bool dryRun = arguments.contains(QStringLiteral("--dry-run"));
        work = [&services, &arguments, dryRun] { Checkup::run(arguments, dryRun, services); };
    } else {
        work = [&services] { Watcher::run(services); };
    }
    // One low-priority task; the main thread waits for it without a time-out,
    // so the process never ends while the task runs.
    QSemaphore done(0);
    QThread* worker = QThread::create([&] {
        work();
        done.release();
    });
    worker->start(QThread::LowPriority);
    done.acquire();
    worker->wait();
    delete worker;
    notifier.listen(kListenMs);
    return 0;
}

}  // namespace korvane
