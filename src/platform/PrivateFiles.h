#pragma once
// Files written into the person's private folder so that no one else can
// read, replace or redirect them. Reading them back goes through
// platform/CheckedRead.h.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace korvane::platform {

// Creates `path` exclusively (never replacing or following an existing
// entry) with mode 0600 and writes `data`. The folder holding it must be a
// real folder (not a link) owned by `folderOwner` and closed to everyone else,
// so a privileged writer cannot be steered into another place. When `chownTo`
// is set the new file is given to that account (and its primary group).
// Returns false with a sentence in *error on any failure; a partly written
// file is removed.
bool writeNewPrivateFile(const QString& path, const QByteArray& data, unsigned folderOwner,
                         std::optional<unsigned> chownTo, QString* error = nullptr);

// Appends `data` at the end of the file at `path`, making the file (mode
// 0600) when there is none. Never through a link at that name, only to a
// regular file, and without blocking on anything else found there; the
// file is opened, written and closed in this one call. False when nothing
// (or not all) could be written.
bool appendPrivateFile(const QString& path, const QByteArray& data);

// Every file Korvane writes for itself (history, summaries, snapshots, units,
// the add-on store, caches, records): the bytes go into a new file made
// exclusively beside the target (never following or reusing anything at
// that name), are synced, and the new file is renamed over `path`. Whatever
// stood at `path` before (a file, or a link planted there) is replaced as an
// entry; a link's target is never opened, let alone written. `mode` is
// applied through the umask (0600 for private files). The folder holding
// `path` must exist. A failure leaves `path` as it was and removes the new
// file. `written` gets the new file's device and inode.
struct WrittenIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};
bool replacePrivateFile(const QString& path, const QByteArray& data, QString* error = nullptr,
                        unsigned mode = 0600, WrittenIdentity* written = nullptr);
// A scratch file Korvane makes in its own private folder, removed when the
// scope ends, however it ends. Removing a name never follows a link at it, and
// the folder is ours and closed to others, so the path can't be redirected.
struct ScratchFile {
    QString path;
    ScratchFile() = default;
    explicit ScratchFile(QString at) : path(std::move(at)) {}
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();
};

// Test hook: runs after the new file is written and synced, before it is
// renamed over the name (where a kill would strike). Not thread-safe to change
// while a write runs.
void setBeforePrivateRenameHook(std::function<void()> hook);

// What stood at a name before Korvane wrote over it, kept so an undo puts
// back exactly that entry (a file stays that file, a link stays a link) and
// removes only what Korvane itself wrote. The entry is kept by a second name
// (a hard link to the entry itself, never its target) beside it.
class KeptEntry {
public:
    // Keeps what is at `path` now. ok() is false when something is there that
    // could not be kept (the caller then must not write over it).
    static KeptEntry keep(const QString& path);
    KeptEntry() = default;
    KeptEntry(KeptEntry&& other) noexcept;
    KeptEntry& operator=(KeptEntry&& other) noexcept;
    KeptEntry(const KeptEntry&) = delete;
    KeptEntry& operator=(const KeptEntry&) = delete;
    ~KeptEntry();  // forgets the kept name (the entry at `path` stays as it is)

    bool ok() const { return m_ok; }
    // Puts the kept entry back at the path. When nothing stood there, removes
    // the entry now at the path only if it is `ours` (what Korvane wrote).
    bool restore(const WrittenIdentity& ours);

private:
    QString m_path;
    QString m_keptPath;  // empty when nothing stood at the path
    bool m_ok = false;
};

}  // namespace korvane::platform
