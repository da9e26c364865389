#pragma once
// Thunderbird's mail folders and the accounts they belong to. After a scan,
// annotate() finds the account folders of every Thunderbird profile in the
// tree (ImapMail/<server>, Mail/<server>, News/<server>), titles them from
// the profile's prefs.js ("Work · jo@corp.example") and returns the folders
// no configured server points at any more. The other functions answer
// questions about paths for prompts, the cleaner and the explanation view.
//
// Profiles: profiles.ini in ~/.thunderbird, the Flatpak builds' own
// ~/.var/app/<id>/.thunderbird and the Snap's ~/snap/thunderbird/common/.thunderbird.
// Both files are read only, through the checked reader. An account's
// identifier is its folder's path.
//
// Threads: annotate() runs on the main thread (it writes node titles); the
// others from any thread. One lock guards the cache (accounts and the
// removed folders); it is replaced by each annotate() that found account
// folders in a readable profile. Reaches the application through the
// insights area's state part (the removed folders feed the cleaner's
// exception list and the scan's Mail suggestions).
#include "model/scan/ScanTree.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace korvane::MailAccounts {

struct Account {
    std::optional<QString> kind;  // the server's name ("Work", "Local Folders")
    std::optional<QString> user;  // its user name, none for local and feed servers
    bool operator==(const Account&) const = default;
};

struct Mailbox {
    QString account;  // the account folder's path
    QString name;     // "[Gmail]/Trash"
    bool operator==(const Mailbox&) const = default;
};

enum class Kind { Trash, Junk };

struct Profile {
    QString name;    // profiles.ini Name
    QString folder;  // absolute
    QString flatpakId;  // the Flatpak build it belongs to, else empty
};

// Every profile listed by the profiles.ini files found (missing or
// unreadable files give none).
QList<Profile> profiles();

// The servers of one profile's prefs.js: account folder path → account.
// Nothing when prefs.js cannot be read whole, or one of its accounts'
// servers has no directory (labelling from half a file would call set-up
// accounts removed).
std::optional<QHash<QString, Account>> load(const Profile& profile);
// The same, from prefs.js text (for tests and debug()).
std::optional<QHash<QString, Account>> parsePrefs(const QByteArray& text, const QString& profileFolder);

QList<FileNode*> annotate(FileNode* root, const TreeHandle& tree);

QList<FileNode*> accountFolders(const FileNode* node);
std::optional<QString> accountFolder(const QString& path);
std::optional<QString> context(const QString& path);
std::optional<QString> kindName(const QString& path);
bool isLeftover(const QString& path);
std::optional<Mailbox> mailbox(const QString& path);
std::optional<Kind> kind(const Mailbox& mailbox);
// Starts Thunderbird on the mailbox's profile. It cannot open a given
// folder, so the answer is always false (the caller says where to look).
// `launch` replaces the process start in tests.
bool show(const Mailbox& mailbox,
          const std::function<bool(const QString& program, const QStringList& args)>& launch = {});
// Six lines for automation mode: profiles.ini, prefs.js, accounts, folders.
QString debug();

}  // namespace korvane::MailAccounts
