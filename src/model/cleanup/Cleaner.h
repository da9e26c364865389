#pragma once
// The removal engine and the refusals of protected places. Stateless: every
// function is safe to call from any thread. The refusal checks are quick
// string rules; perform/deleteFromTrash/deletePermanently block until done
// and must not run on the main thread.
//
// Places are written as the person's tilde paths ("~/Library/Caches"), the
// home folder coming from Fmt::home() so tests can point it elsewhere. Every
// path is cleaned ("..", ".", doubled and trailing "/") before it is compared
// and before anything is done to it.
#include "model/cleanup/CleanupVocabulary.h"
#include "platform/NoFollowWalk.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

namespace korvane {

// The failure of a removal. Its description is one finished sentence.
class CleanError : public std::exception {
public:
    enum class Kind {
        Blocked,         // a refusal of a protected place
        Tool,            // a command or a move failed
        FileSystem,      // the file system refused (move to the Trash, delete, listing)
        AdminCancelled,  // the person dismissed the administrator prompt
        AdminFailed,     // the administrator operation failed
    };
    CleanError(Kind kind, QString sentence) : m_kind(kind), m_sentence(std::move(sentence)) {}
    static CleanError blocked(QString s) { return {Kind::Blocked, std::move(s)}; }
    static CleanError tool(QString s) { return {Kind::Tool, std::move(s)}; }
    Kind kind() const { return m_kind; }
    QString description() const { return m_sentence; }
    const char* what() const noexcept override { return "clean failed"; }

private:
    Kind m_kind;
    QString m_sentence;
};

namespace Cleaner {

// Shared by the steps of one deletion: entries visited so far and a
// progress callback (called on the deleting thread).
struct RemoveCounter {
    int64_t count = 0;
    std::function<void(int64_t)> report;
};

QString home();
QString cleanPath(const QString& path);

const QSet<QString>& protectedExact();
const QStringList& protectedTrees();
const QSet<QString>& emptiable();
const QStringList& adminProtectedTrees();

// A refusal sentence, or nothing when the place may be removed. `automatic`
// is true for everything the system proposes or does on its own.
std::optional<QString> blockedReason(const QString& path, bool automatic);
// The refusal for a removal with administrator rights.
std::optional<QString> adminBlockedReason(const QString& path);
// Whether the place holds the person's keys or passwords (the desktop
// keyring, the password store, SSH and GnuPG keys), itself or inside.
bool isSecretPlace(const QString& path);
// An item inside a writable external drive (not the drive itself).
bool isYoursOnOtherDrive(const QString& path);
// Whether the path is one Flatpak app's folder (user or system installation,
// its name a Flatpak id); `system` tells which installation.
bool isFlatpakAppFolder(const QString& path, bool* system = nullptr);
// The action fitted to the place: a tool action only where its tool's folder
// is, emptying for the emptiable folders, none for a protected place.
CleanAction validated(CleanAction proposed, const QString& path);

// What a clean acts on: the item's exact path bytes (a node's pathBytes(),
// never its decoded path()) and, for a scanned item, the device and inode
// the scan saw, which the item must still have.
struct CleanTarget {
    QByteArray path;
    platform::ItemIdentity identity;
};
// What one action did: what now lies in the Trash because of it, and the
// bytes of moved files that other hard links still keep on the disk.
struct Performed {
    QStringList trashPaths;
    int64_t keptAllocated = 0;
    int64_t keptLength = 0;
};

// Carries out one action on one item. Throws CleanError.
Performed perform(CleanAction action, const CleanTarget& target);
// The same for a path given as text (tools, tests); returns the Trash paths.
QStringList perform(CleanAction action, const QString& path);
// The tool whose own clean command an action runs (npm, pnpm, yarn); none
// for the other actions. Where it isn't installed the item goes to the Trash.
std::optional<QString> cleaningTool(CleanAction action);
// Whether the person's login shell finds `tool`. Blocks while the shell runs.
bool toolInstalled(const QString& tool);
// Deletes Trash items for good, counting entries across all of them; items
// that resist go to the administrator runner in one prompt, each by its
// exact bytes and the identity it was listed with (for an item listed
// without one, the entry found at its name when this call began). An item
// whose name no longer holds that entry is left alone. Throws CleanError
// (AdminCancelled) only when that prompt was dismissed.
void deleteFromTrash(const QStringList& paths, std::function<void(int64_t)> progress = {});
void deleteFromTrash(const QList<CleanTarget>& items, std::function<void(int64_t)> progress);
// The same, telling `deleted` (on the deleting thread) the index of each
// item the moment it is gone, before the next one is deleted; when it
// returns false (the item could not be put on record) nothing more is
// deleted.
void deleteFromTrash(const QList<CleanTarget>& items, std::function<void(int64_t)> progress,
                     const std::function<bool(qsizetype)>& deleted);
// Deletes one item for good. Throws CleanError (FileSystem) when it cannot.
void deletePermanently(const QString& path, RemoveCounter* counter = nullptr);
void deletePermanently(const QByteArray& path, RemoveCounter* counter = nullptr);

// Where the tools are looked for; tests point these at stand-ins.
struct ToolPlaces {
    QString xcrun = QStringLiteral("/usr/bin/xcrun");
    QStringList brew = {QStringLiteral("/opt/homebrew/bin/brew"), QStringLiteral("/usr/local/bin/brew"),
                        QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew")};
    QString flatpak = QStringLiteral("/usr/bin/flatpak");
    // The system-wide Flatpak installation's app folder.
    QString systemFlatpakApps = QStringLiteral("/var/lib/flatpak/app");
};
ToolPlaces toolPlaces();
void setToolPlaces(ToolPlaces places);

}  // namespace Cleaner
}  // namespace korvane
