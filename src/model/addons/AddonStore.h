#pragma once
// Add-ons on disk: one "<id>.korvane-addon" file per add-on in the store
// folder, imports of files the person picks, and the editable folder through
// which an add-on is changed in an outside editor while Korvane reloads it.
// Every file read back goes through the checked reader; every file written
// is written atomically. An identifier is also a file name, so one that
// could leave the store folder is never used as one.
#include "model/addons/Addon.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace korvane::AddonStore {

// The largest add-on file or editable-folder file read back.
inline constexpr qint64 kMaxFileBytes = 8ll * 1024 * 1024;

// $XDG_DATA_HOME/Korvane/Add-ons, created when missing.
QString folder();
// Whether `id` can be a file stem in the store: not empty, no "/", ":" or
// control characters, no leading ".", at most 200 UTF-8 bytes.
bool isValidId(const QString& id);
// Every stored add-on, oldest createdAt first (stable); unreadable files,
// other names and ids that can't be file stems are skipped. Of two files
// holding one id, the one named after it is kept.
QList<Addon> loadAll();
// Writes the add-on's file; failures are not reported.
void save(const Addon& addon);
// Reads the file at `path` as an add-on: off, without a folder or review,
// under a fresh id when its own is taken or unusable; writes it to the
// store. Nothing is written when the file can't be read or decoded.
std::optional<Addon> importFile(const QString& path, QString* error);
// Removes the add-on's file; failures are not reported.
void remove(const QString& id);

struct Manifest {
    QString id;
    QString name;
    QString description;
    QString author;
    QList<AddonPermission> permissions;
};
QByteArray encodeManifest(const Manifest& m);
std::optional<Manifest> decodeManifest(const QByteArray& bytes);

// "# Korvane add-on: <name>", the introduction and the API summary.
QString claudeMd(const Addon& addon);
// The folder an add-on is edited in: its devPath, else a sanitised name under
// "~/Korvane Add-ons" that none of `takenFolders` uses (" 2", " 3", …).
QString editableFolder(const Addon& addon, const QStringList& takenFolders);
// Writes addon.js, manifest.json and CLAUDE.md into the editable folder and
// returns its path; on a failure returns nothing with the sentence in *error.
std::optional<QString> exportForEditing(const Addon& addon, const QStringList& takenFolders, QString* error);
// The later modification time of the folder's addon.js and manifest.json;
// an invalid QDateTime (the distant past) when neither can be read.
QDateTime devStamp(const QString& folder);
// A new identifier from a name: lowercased, runs of anything but letters
// and digits become one "-", then "-" and four lowercase hex digits.
QString slug(const QString& name);

}  // namespace korvane::AddonStore
