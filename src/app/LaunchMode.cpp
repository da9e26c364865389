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
    "  korvane [--scan FOLDER] [--no-ai] [--recording]\n"
    "                                   open the window (and scan FOLDER)\n"
    "  korvane --scan FOLDER --print-report [--clean] [--no-ai] [--recording]\n"
    "          [--test-window]          scan without a window and print the Clean Up list;\n"
    "                                   with --clean, clean the ticked entries first\n"
    "  korvane --test-window [--scan FOLDER] [--no-ai] [--recording]\n"
    "                                   the window, driven over the session bus\n"
    "  korvane --checkup [--checkup-root FOLDER] [--dry-run]\n"
    "                                   one background check-up of the drive that holds\n"
    "                                   your home folder (or FOLDER); --dry-run prints one\n"
    "                                   line instead of saving and notifying\n"
    "  korvane --watch                  one hourly pass: keeps your guarded files and\n"
    "                                   folders in check, warns of fast growth\n"
    "  korvane --admin-scan --out FILE [FOLDER...]\n"
    "                                   the administrator's scan (the window starts it)\n"
    "  korvane --help                   show this help\n"
    "  korvane --version                show the version\n"
    "\n"
    "--no-ai starts no AI advisor or overview after a scan. --recording sends every\n"
    "advisor candidate to the AI (no saved answers) and reports one fixed running\n"
    "application instead of yours. Both work in the window, the report and the\n"
    "automation mode. With --print-report, --test-window starts no automation: the\n"
    "report runs as without it.\n"
    "Each mode takes only the options shown with it. FOLDER may start with ~\n"
    "for your home folder.\n"
    "Exit status: 0 done; 1 a folder that can't be read, or started as the\n"
    "administrator; 2 an unknown option, one without its value or one its\n"
    "mode doesn't take.\n";

// The command line's modes, as far as their options go: the three modes of
// their own, and the windowed application's three ways to start.
enum LaunchUse : unsigned {
    kUseWindow = 1,       // korvane [--scan FOLDER] [--no-ai] [--recording]
    kUseReport = 2,       // --scan FOLDER --print-report [--clean] [--no-ai] [--recording] [--test-window]
    kUseAutomation = 4,   // --test-window [--scan FOLDER] [--no-ai] [--recording]
    kUseCheckup = 8,      // --checkup [--checkup-root FOLDER] [--dry-run]
    kUseWatch = 16,       // --watch
    kUseAdminScan = 32,   // --admin-scan --out FILE [FOLDER...]
};
// The windowed runs: the ways that start the application object, which
// takes Qt's own options.
constexpr unsigned kUsesWithQt = kUseWindow | kUseReport | kUseAutomation;

// Korvane's own options, exactly as written, what follows each (none for a
// switch) and the modes that take it. Every other mode refuses it. The
// automation flags are independent of each other: "--no-ai" and
// "--recording" change what every windowed run does after a scan, and
// "--test-window" beside "--print-report" is the report run (the report
// wins, no automation starts).
struct OwnOption {
    const char* name;
    const char* value;
    unsigned uses;
};
constexpr OwnOption kOwnOptions[] = {
    {"--scan", "a folder", kUsesWithQt},             {"--print-report", nullptr, kUseReport},
    {"--clean", nullptr, kUseReport},                {"--test-window", nullptr, kUseAutomation | kUseReport},
    {"--no-ai", nullptr, kUsesWithQt},               {"--recording", nullptr, kUsesWithQt},
    {"--checkup", nullptr, kUseCheckup},             {"--checkup-root", "a folder", kUseCheckup},
    {"--dry-run", nullptr, kUseCheckup},             {"--watch", nullptr, kUseWatch},
    {"--admin-scan", nullptr, kUseAdminScan},        {"--out", "a file", kUseAdminScan},
};
// The option that names each mode (the window has none), for the refusals.
const char* launchUseWord(unsigned use)
{
    switch (use) {
    case kUseReport: return "--print-report";
    case kUseAutomation: return "--test-window";
    case kUseCheckup: return "--checkup";
    case kUseWatch: return "--watch";
    case kUseAdminScan: return "--admin-scan";
    default: return nullptr;
    }
}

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

// The mode the arguments ask for, as one of LaunchUse.
unsigned launchUseOf(const QStringList& arguments)
{
    switch (chooseLaunchMode(arguments)) {
    case LaunchMode::Checkup: return kUseCheckup;
    case LaunchMode::Watch: return kUseWatch;
    case LaunchMode::AdminScan: return kUseAdminScan;
    case LaunchMode::Windowed: break;
    }
    if (arguments.contains(QStringLiteral("--print-report")))
        return kUseReport;
    return arguments.contains(QStringLiteral("--test-window")) ? kUseAutomation : kUseWindow;
}

// An option the mode `use` doesn't take. In the window it names the mode
// that takes it ("--clean" alone needs "--print-report").
LaunchAnswer misplacedOption(const QString& option, unsigned use, unsigned optionUses)
{
    if (const char* word = launchUseWord(use))
        return refusal(QStringLiteral("option '%1' doesn't go with '%2'").arg(option, QLatin1String(word)));
    for (unsigned bit = kUseReport; bit <= kUseAdminScan; bit <<= 1) {
        if (optionUses & bit)
            return refusal(QStringLiteral("option '%1' needs '%2'").arg(option, QLatin1String(launchUseWord(bit))));
    }
    return refusal(QStringLiteral("option '%1' doesn't go with the window").arg(option));
}

// A word starting with a dash that is not Korvane's own: one of Qt's
// options (taken only where the application object starts; `i` moves past
// its value) or an unknown one.
std::optional<LaunchAnswer> refuseForeignOption(const QStringList& arguments, qsizetype& i, unsigned use)
{
    const QString& a = arguments.at(i);
    const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
    const bool withValue = kQtOptionsWithValue.contains(name);
    if (!withValue && !kQtSwitches.contains(name))
        return refusal(QStringLiteral("unknown option '") + a + QLatin1Char('\''));
    if (!(use & kUsesWithQt))
        return misplacedOption(a, use, kUsesWithQt);
    if (withValue && !a.contains(QLatin1Char('=')))
        ++i;
    return std::nullopt;
}

// Checks the arguments after the program's name, each in its place: an
// option's value is skipped, an option of another mode is refused, and only
// the privileged scan takes words of its own (the folders after its file).
std::optional<LaunchAnswer> refuseWhatIsNotKnown(const QStringList& arguments, unsigned use)
{
    bool foldersFollow = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const bool dashed = a.size() > 1 && a.startsWith(QLatin1Char('-'));
        if (foldersFollow && !dashed)
            continue;
        if (const OwnOption* own = ownOption(a)) {
            if (!(own->uses & use))
                return misplacedOption(a, use, own->uses);
            if (foldersFollow)
                return refusal(QStringLiteral("option '%1' must come before the folders").arg(a));
            if (!own->value)
                continue;
            if (i + 1 >= arguments.size())
                return refusal(QStringLiteral("option '") + a + QStringLiteral("' needs ") + QLatin1String(own->value));
            ++i;
            foldersFollow = use == kUseAdminScan;
            continue;
        }
        if (!dashed)
            return refusal(QStringLiteral("unexpected argument '") + a + QLatin1Char('\''));
        if (auto refused = refuseForeignOption(arguments, i, use))
            return refused;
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
    // Each mode takes only its own options: a report run told "--dry-run"
    // would otherwise clean for real, and a check-up told "--watch" skip the
    // pass without a word.
    const unsigned use = launchUseOf(arguments);
    if (auto refused = refuseWhatIsNotKnown(arguments, use))
        return refused;
    // A report run without a folder would wait for a scan that never starts.
    if (use == kUseReport && !given.contains(QStringLiteral("--scan")))
        return refusal(QStringLiteral("'--print-report' needs '--scan FOLDER'"));
    if (use == kUseAdminScan && !given.contains(QStringLiteral("--out")))
        return refusal(QStringLiteral("'--admin-scan' needs '--out FILE'"));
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
    // The folder is opened where the scan will start: a link named, or a
    // home reached through one, is the folder it leads to.
    const QString real = DiskScanner::realRoot(folder);
    const int error = platform::directoryOpenError(QFile::encodeName(real).toStdString());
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
