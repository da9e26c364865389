// What each clean action does once the refusal rules allow it: Trash moves,
// emptying a folder through the Trash, tools' own clean commands, emptying
// the Trash, administrator moves, and deleting for good.
#include "model/cleanup/Cleaner.h"

#include "model/cleanup/Elevation.h"
#include "platform/DirReader.h"
#include "platform/FileStatus.h"
#include "platform/InstalledApps.h"
#include "platform/PermanentDelete.h"
#include "platform/ToolRunner.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <mutex>

#include <cerrno>
#include <cstring>

namespace korvane::Cleaner {

namespace {
std::mutex g_placesLock;
ToolPlaces& places()
{
    static ToolPlaces p;
    return p;
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

using Env = QList<QPair<QString, QString>>;

// Runs a program; returns on exit status 0, throws CleanError otherwise.
void run(const QString& executable, const QStringList& arguments, const Env& env)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The usual tool folders first. The application's own PATH follows only
    // when it has one: an empty entry would mean the current folder.
    QString path = QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin");
    const QString own = environment.value(QStringLiteral("PATH"));
    if (!own.isEmpty())
        path += QLatin1Char(':') + own;
    environment.insert(QStringLiteral("PATH"), path);
    for (const auto& [key, value] : env)
        environment.insert(key, value);

    const platform::ToolRun r = platform::runTool(executable, arguments, environment);
    if (!r.started) {
        if (r.missing)
            throw CleanError::tool(lastComponent(executable) + QStringLiteral(" isn't installed on this computer."));
        throw CleanError::tool(QStringLiteral("Couldn't start ") + lastComponent(executable) + QStringLiteral(": ")
                               + r.startError);
    }
    if (r.exitStatus == 0)
        return;
    const QString text = QString::fromUtf8(r.standardError).trimmed();
    if (!text.isEmpty())
        throw CleanError::tool(text.left(400));
    throw CleanError::tool(lastComponent(executable) + QStringLiteral(" failed (exit ") + QString::number(r.exitStatus)
                           + QStringLiteral(")."));
}

QString loginShell()
{
    const QString shell = QString::fromLocal8Bit(qgetenv("SHELL"));
    return shell.isEmpty() ? QStringLiteral("/bin/zsh") : shell;
}

void refuse(const QString& path)
{
    if (auto reason = blockedReason(path, false))
        throw CleanError::blocked(*reason);
}

Performed moveToTrash(const CleanTarget& target)
{
    refuse(QString::fromUtf8(target.path));
    const platform::TrashMove m = platform::moveToTrash(target.path, target.identity);
    if (!m.ok)
        throw CleanError(CleanError::Kind::FileSystem, m.error);
    return {{m.trashPath}, m.keptAllocated, m.keptLength};
}

Performed emptyThroughTrash(const CleanTarget& target)
{
    refuse(QString::fromUtf8(target.path));
    const QByteArray& p = target.path;
    const std::optional<platform::NodeMode> mode = platform::modeNoFollow(p);
    const platform::TrashMove m = platform::moveToTrash(p, target.identity);
    if (!m.ok)
        throw CleanError(CleanError::Kind::FileSystem, m.error);
    // The same folder again, empty, with the old folder's permissions; a
    // failure leaves the folder in the Trash and nothing in its place. A file
    // or a link simply went to the Trash as itself: a folder in its place would
    // be something it never was.
    if (mode && !mode->isDirectory)
        return {{m.trashPath}, m.keptAllocated, m.keptLength};
    platform::remakeFolder(p, mode ? std::optional<unsigned>(mode->permissions) : std::nullopt);
    return {{m.trashPath}, m.keptAllocated, m.keptLength};
}

}  // namespace

bool toolInstalled(const QString& tool);

namespace {

// A tool's own clean command; where the tool isn't installed (or, with
// `fallbackOnFailure`, its command fails) the item itself goes to the Trash,
// by its exact bytes and the identity the scan saw, and the Trash path says so.
Performed viaShell(const QString& tool, const QString& command, const CleanTarget& fallback, bool fallbackOnFailure)
{
    if (!toolInstalled(tool))
        return moveToTrash(fallback);
    const QString shell = loginShell();
    try {
        run(shell, {QStringLiteral("-ilc"), command},
            {{QStringLiteral("CI"), QStringLiteral("1")}, {QStringLiteral("COREPACK_ENABLE_DOWNLOAD_PROMPT"), QStringLiteral("0")}});
        return {};
    } catch (const CleanError&) {
        if (fallbackOnFailure)
            return moveToTrash(fallback);
        throw;
    }
}

// Flatpak's own uninstall of every branch in an app folder. Never the Trash:
// a Flatpak moved away leaves its repository believing it installed. The
// refs come from the folder's own arch/branch folders and are checked
// against Flatpak's grammar before they are passed as words.
void uninstallFlatpak(const QString& path)
{
    bool system = false;
    if (!isFlatpakAppFolder(path, &system))
        throw CleanError::blocked(QStringLiteral("“") + lastComponent(path) + QStringLiteral("” isn't a Flatpak app."));
    const QString id = lastComponent(path);
    QStringList refs;
    const QDir::Filters dirs = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    for (const QString& arch : QDir(path).entryList(dirs, QDir::Name)) {
        if (!platform::isFlatpakRefPart(arch))
            continue;
        for (const QString& branch : QDir(path + QLatin1Char('/') + arch).entryList(dirs, QDir::Name)) {
            if (platform::isFlatpakRefPart(branch))
                refs.append(QStringLiteral("app/") + id + QLatin1Char('/') + arch + QLatin1Char('/') + branch);
        }
    }
    if (refs.isEmpty())
        throw CleanError::tool(QStringLiteral("Flatpak lists no installed version of “") + id + QStringLiteral("”."));
    QStringList args = {QStringLiteral("uninstall"), system ? QStringLiteral("--system") : QStringLiteral("--user"),
                        QStringLiteral("--app"), QStringLiteral("--noninteractive")};
    args += refs;
    const QString flatpak = toolPlaces().flatpak;
    if (!system) {
        run(flatpak, args, {});
        return;
    }
    try {
        Elevation::current()->runProgram(flatpak, args);
    } catch (const ElevationFailure& f) {
        throw CleanError(f.cancelled ? CleanError::Kind::AdminCancelled : CleanError::Kind::AdminFailed, f.description());
    }
}

QString describe(int code)
{
    if (code == EACCES || code == EPERM)
        return QStringLiteral("You don't have permission to delete it.");
    if (code == ENOENT)
        return QStringLiteral("It no longer exists.");
    return QString::fromLocal8Bit(strerror(code)) + QLatin1Char('.');
}

}  // namespace

ToolPlaces toolPlaces()
{
    std::lock_guard guard(g_placesLock);
    return places();
}

void setToolPlaces(ToolPlaces p)
{
    std::lock_guard guard(g_placesLock);
    places() = std::move(p);
}

QStringList perform(CleanAction action, const QString& rawPath)
{
    return perform(action, CleanTarget{QFile::encodeName(cleanPath(rawPath)), {}}).trashPaths;
}

std::optional<QString> cleaningTool(CleanAction action)
{
    switch (action) {
    case CleanAction::NpmCache:
    case CleanAction::NpxCache:
        return QStringLiteral("npm");
    case CleanAction::PnpmPrune:
        return QStringLiteral("pnpm");
    case CleanAction::YarnCache:
        return QStringLiteral("yarn");
    default:
        return std::nullopt;
    }
}

bool toolInstalled(const QString& tool)
{
    try {
        // An interactive login shell, so the person's own PATH set-up applies.
        run(loginShell(), {QStringLiteral("-ilc"), QStringLiteral("command -v ") + tool + QStringLiteral(" >/dev/null")}, {});
        return true;
    } catch (const CleanError&) {
        return false;
    }
}

Performed perform(CleanAction action, const CleanTarget& target)
{
    const QString path = cleanPath(QString::fromUtf8(target.path));
    // What a tool's clean moves to the Trash when the tool can't do it: the
    // item itself, never a path decoded to text and encoded again.
    const CleanTarget& fallback = target;
    switch (action) {
    case CleanAction::Trash:
        return moveToTrash(target);
    case CleanAction::TrashContents:
        return emptyThroughTrash(target);
    case CleanAction::Simulators:
        run(toolPlaces().xcrun, {QStringLiteral("simctl"), QStringLiteral("delete"), QStringLiteral("unavailable")}, {});
        return {};
    case CleanAction::Homebrew: {
        for (const QString& brew : toolPlaces().brew) {
            if (platform::isExecutableFile(brew)) {
                run(brew, {QStringLiteral("cleanup"), QStringLiteral("--prune=all")},
                    {{QStringLiteral("HOMEBREW_NO_AUTO_UPDATE"), QStringLiteral("1")},
                     {QStringLiteral("HOMEBREW_NO_ENV_HINTS"), QStringLiteral("1")}});
                return {};
            }
        }
        return emptyThroughTrash(target);
    }
    case CleanAction::NpmCache:
        return viaShell(QStringLiteral("npm"), QStringLiteral("npm cache clean --force"), fallback, false);
    case CleanAction::NpxCache:
        return viaShell(QStringLiteral("npm"), QStringLiteral("npm cache npx rm --force"), fallback, true);
    case CleanAction::PnpmPrune:
        return viaShell(QStringLiteral("pnpm"), QStringLiteral("pnpm store prune"), fallback, false);
    case CleanAction::YarnCache:
        return viaShell(QStringLiteral("yarn"), QStringLiteral("yarn cache clean"), fallback, false);
    case CleanAction::EmptyTrash: {
        // The home Trash: everything in its "files" folder, hidden entries
        // included, each named by its exact bytes; each item's info file
        // goes with it. Whatever stays is a failure, never an "OK".
        const QByteArray files = QFile::encodeName(platform::homeTrashDir() + QStringLiteral("/files"));
        int error = 0;
        const auto names = platform::listFolderNoFollow(files.toStdString(), &error);
        if (!names) {
            if (error == ENOENT)
                return {};
            throw CleanError(CleanError::Kind::FileSystem, QStringLiteral("The Trash couldn't be read."));
        }
        QList<CleanTarget> items;
        for (const std::string& n : *names)
            items.append({files + '/' + QByteArray(n.data(), qsizetype(n.size())), {}});
        deleteFromTrash(items, {});
        QStringList stayed;
        for (const CleanTarget& item : std::as_const(items)) {
            if (platform::existsNoFollow(item.path.toStdString()))
                stayed.append(QString::fromUtf8(item.path.mid(item.path.lastIndexOf('/') + 1)));
        }
        if (stayed.size() == 1)
            throw CleanError(CleanError::Kind::FileSystem,
                             QStringLiteral("“") + stayed.first() + QStringLiteral("” couldn't be deleted from the Trash."));
        if (!stayed.isEmpty())
            throw CleanError(CleanError::Kind::FileSystem, QString::number(stayed.size()) +
                                                               QStringLiteral(" items couldn't be deleted from the Trash."));
        return {};
    }
    case CleanAction::AdminTrash: {
        if (auto reason = adminBlockedReason(path))
            throw CleanError::blocked(*reason);
        Elevation::TrashOutcome outcome;
        try {
            outcome = Elevation::current()->trash({{target.path, target.identity}});
        } catch (const ElevationFailure& f) {
            throw CleanError(f.cancelled ? CleanError::Kind::AdminCancelled : CleanError::Kind::AdminFailed,
                             f.description());
        }
        if (!outcome.failed.isEmpty())
            throw CleanError::tool(QStringLiteral("The system couldn't move it."));
        return {outcome.destinations.values()};
    }
    case CleanAction::FlatpakUninstall:
        uninstallFlatpak(path);
        return {};
    case CleanAction::None:
        return {};
    }
    return {};
}

void deletePermanently(const QString& rawPath, RemoveCounter* counter)
{
    deletePermanently(QFile::encodeName(cleanPath(rawPath)), counter);
}

void deletePermanently(const QByteArray& path, RemoveCounter* counter)
{
    // A relative path would be read against whatever the current folder is.
    if (!path.startsWith('/'))
        throw CleanError(CleanError::Kind::FileSystem, QStringLiteral("The item's location isn't a full path."));
    const std::string p = path.toStdString();
    if (counter) {
        const platform::RemoveOutcome first = platform::removeTree(p, [counter] {
            ++counter->count;
            if (counter->report && counter->count % 250 == 0)
                counter->report(counter->count);
        });
        if (counter->report)
            counter->report(counter->count);
        if (first.ok)
            return;
    }
    platform::RemoveOutcome again = platform::removeTree(p);
    if (again.ok)
        return;
    if (again.error == ENOENT && !platform::existsNoFollow(p))
        return;
    // Read-only folders inside: give the owner the rights needed to empty
    // them (folders only, links never followed) and try once more.
    platform::grantOwnerOnFolders(p);
    const platform::RemoveOutcome last = platform::removeTree(p);
    if (!last.ok)
        throw CleanError(CleanError::Kind::FileSystem, describe(last.error));
}

namespace {
QString shownName(const QByteArray& path)
{
    return QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
}

void removeInfoFileOf(const QByteArray& itemInTrash)
{
    // Trash names this system writes are valid UTF-8; a record of another
    // name is found by its bytes all the same.
    const qsizetype slash = itemInTrash.lastIndexOf('/');
    const QByteArray folder = itemInTrash.left(slash);
    if (slash <= 0 || !folder.endsWith("/files"))
        return;
    const QByteArray info = folder.left(folder.size() - 6) + "/info/" + itemInTrash.mid(slash + 1) + ".trashinfo";
    platform::removeEntryNoFollow(info.toStdString());
}
}  // namespace

namespace {
// The identity an item of the Trash must keep: as listed, else what its
// exact name holds now (a link not followed); unknown when it is gone.
platform::ItemIdentity listedIdentity(const CleanTarget& target)
{
    if (target.identity.known() && target.identity.device != 0)
        return target.identity;
    const platform::PathStat st = platform::statPath(target.path.toStdString());
    return st.ok ? platform::ItemIdentity{st.dev, st.ino} : platform::ItemIdentity{};
}

bool stillListedItem(const QByteArray& path, const platform::ItemIdentity& id)
{
    const platform::PathStat st = platform::statPath(path.toStdString());
    return st.ok && st.dev == id.device && st.ino == id.inode;
}
}  // namespace

void deleteFromTrash(const QList<CleanTarget>& items, std::function<void(int64_t)> progress)
{
    deleteFromTrash(items, std::move(progress), {});
}

void deleteFromTrash(const QList<CleanTarget>& items, std::function<void(int64_t)> progress,
                     const std::function<bool(qsizetype)>& deleted)
{
    RemoveCounter counter;
    counter.report = std::move(progress);
    QList<Elevation::Item> failed;
    QList<qsizetype> failedAt;  // each failed item's index in `items`
    QStringList lines;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const CleanTarget& item = items.at(i);
        const platform::ItemIdentity id = listedIdentity(item);
        if (!id.known())
            continue;  // already gone
        if (!stillListedItem(item.path, id)) {
            lines.append(shownName(item.path) + QStringLiteral(": left alone, it changed after it was listed."));
            continue;
        }
        try {
            deletePermanently(item.path, &counter);
            removeInfoFileOf(item.path);
        } catch (const CleanError& e) {
            failed.append({item.path, id});
            failedAt.append(i);
            lines.append(shownName(item.path) + QStringLiteral(": ") + e.description());
            continue;
        }
        if (deleted && !deleted(i)) {
            failed.clear();  // nothing more is deleted, as administrator neither
            lines.append(QStringLiteral("stopped: what was deleted couldn't be put on record"));
            break;
        }
    }
    if (failed.isEmpty() && lines.isEmpty())
        return;
    const std::shared_ptr<Elevation> admin = Elevation::current();
    if (!failed.isEmpty()) {
        try {
            // Exact bytes and identities: a name that is not UTF-8 must not
            // reach the administrator as its look-alike neighbour.
            lines.append(admin->deleteFromTrash(failed));
            for (qsizetype k = 0; k < failed.size(); ++k) {
                if (platform::existsNoFollow(failed.at(k).path.toStdString()))
                    continue;
                removeInfoFileOf(failed.at(k).path);
                if (deleted)
                    deleted(failedAt.at(k));
            }
        } catch (const ElevationFailure& f) {
            if (f.cancelled)
                throw CleanError(CleanError::Kind::AdminCancelled, f.description());
            lines.append(QStringLiteral("as administrator: ") + f.description());
        }
    }
    lines.prepend(QStringLiteral("Deleting from the Trash"));
    admin->log(lines);
}

void deleteFromTrash(const QStringList& paths, std::function<void(int64_t)> progress)
{
    QList<CleanTarget> targets;
    for (const QString& p : paths)
        targets.append({QFile::encodeName(cleanPath(p)), {}});
    deleteFromTrash(targets, std::move(progress));
}

}  // namespace korvane::Cleaner
