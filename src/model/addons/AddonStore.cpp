/*
 * Keeps add-ons as files named after their ids and moves them in and out of that folder. An id
 * passes isValidId before save() or remove() builds a path from it, and the path is then checked
 * again against the folder. Imports are decoded, stripped of state that shouldn't travel, given a
 * free id and saved. For outside editing the code and a manifest are written to a separate folder,
 * whose newest file time devStamp() reports. No state is held in memory, so loadAll() reads the
 * disk afresh.
 */
#include "model/addons/AddonStore.h"

#include "ai/AddonAI.h"
#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>

namespace korvane::AddonStore {

namespace {

const QString kExtension = QStringLiteral(".korvane-addon");

QString storeFileOf(const QString& id)
{
    return folder() + QLatin1Char('/') + id + kExtension;
}

// Whether `path` names an entry directly inside `dir` (after cleaning).
bool storeLiesDirectlyIn(const QString& path, const QString& dir)
{
    // Cleaning works on the text alone and folds ".." first: with the folder "/s", the path
    // "/s/../x" becomes "/x", whose parent is "/", so the answer is no.
    const QFileInfo info(QDir::cleanPath(path));
    return QDir::cleanPath(info.path()) == QDir::cleanPath(dir) && !info.fileName().isEmpty()
        && info.fileName() != QLatin1String(".") && info.fileName() != QLatin1String("..");
}

bool storeWriteAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    // A link planted at the name is replaced, never written through.
    QString why;
    if (!platform::replacePrivateFile(path, bytes, &why)) {
        if (error)
            *error = QStringLiteral("Korvane couldn't write “%1”: %2").arg(QFileInfo(path).fileName(), why);
        return false;
    }
    return true;
}

QString storeNewSuffix()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(4).toLower();
}

bool storeHasControl(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

QString folder()
{
    const QString dir = AppPaths::appSupportDir() + QStringLiteral("/Add-ons");
    QDir().mkpath(dir);
    return dir;
}

bool isValidId(const QString& id)
{
    // The length is counted in UTF-8 bytes because file systems count that way. The extension adds
    // 14, so the longest file name is 214 bytes, below the usual limit of 255.
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char(':'))
        && !id.startsWith(QLatin1Char('.')) && !storeHasControl(id) && id.toUtf8().size() <= 200;
}

QList<Addon> loadAll()
{
    const QDir dir(folder());
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QList<Addon> found;
    QList<bool> namedAfterId;
    for (const QString& name : names) {
        if (!name.endsWith(kExtension, Qt::CaseSensitive))
            continue;
        const platform::CheckedRead read = platform::readCheckedFile(dir.filePath(name), kMaxFileBytes);
        if (!read.ok())
            continue;
        std::optional<Addon> addon = AddonFile::decode(read.data);
        if (!addon || !isValidId(addon->id))
            continue;
        // Names come in sorted order, so a copy may be met before the add-on's own file. If
        // "a.korvane-addon" and "b.korvane-addon" both hold the id "b", the first is added with
        // own false and the second then takes its place. Between two copies that are both
        // misnamed, the first stays.
        const bool own = name == addon->id + kExtension;
        // Two files, one id: the one named after it is the add-on's file.
        const auto same = std::find_if(found.begin(), found.end(), [&](const Addon& a) { return a.id == addon->id; });
        if (same != found.end()) {
            const qsizetype at = same - found.begin();
            if (own && !namedAfterId[at]) {
                found[at] = *addon;
                namedAfterId[at] = true;
            }
            continue;
        }
        found << *addon;
        namedAfterId << own;
    }
    // Sorted only after the loop, because found and namedAfterId are matched by index until then.
    std::stable_sort(found.begin(), found.end(),
                     [](const Addon& a, const Addon& b) { return a.createdAt < b.createdAt; });
    return found;
}

void save(const Addon& addon)
{
    if (!isValidId(addon.id))
        return;
    const QString path = storeFileOf(addon.id);
    if (!storeLiesDirectlyIn(path, folder()))
        return;
    storeWriteAtomically(path, AddonFile::encode(addon), nullptr);
}

std::optional<Addon> importFile(const QString& path, QString* error)
{
    const platform::CheckedRead read = platform::readCheckedFile(path, kMaxFileBytes);
    if (!read.ok()) {
        if (error)
            *error = read.error;
        return std::nullopt;
    }
    std::optional<Addon> addon = AddonFile::decode(read.data, error);
    if (!addon)
        return std::nullopt;
    addon->enabled = false;
    addon->devPath.reset();
    // Anyone can write a review and its hash into a file: the page reviews the code itself.
    addon->review.reset();
    // A usable id from the file is kept, so an add-on shared between people keeps its identity
    // unless the id is taken here.
    if (!isValidId(addon->id))
        addon->id = slug(addon->name);
    const QList<Addon> stored = loadAll();
    // The file is looked for as well as the loaded list, since loadAll() skips files it can't read
    // and saving would replace such a file.
    if (std::any_of(stored.begin(), stored.end(), [&](const Addon& a) { return a.id == addon->id; })
        || QFileInfo::exists(storeFileOf(addon->id)))
        addon->id = addon->id.left(190) + QLatin1Char('-') + storeNewSuffix();
    save(*addon);
    return addon;
}

void remove(const QString& id)
{
    if (!isValidId(id))
        return;
    const QString path = storeFileOf(id);
    if (storeLiesDirectlyIn(path, folder()))
        QFile::remove(path);
}

QByteArray encodeManifest(const Manifest& m)
{
    QJsonArray perms;
    for (AddonPermission p : m.permissions)
        perms.append(AddonPermissions::raw(p));
    return AddonFile::writeJson(QJsonObject{{QStringLiteral("id"), m.id},
                                            {QStringLiteral("name"), m.name},
                                            {QStringLiteral("description"), m.description},
                                            {QStringLiteral("author"), m.author},
                                            {QStringLiteral("permissions"), perms}});
}

std::optional<Manifest> decodeManifest(const QByteArray& bytes)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Manifest m;
    for (auto [key, into] : {std::pair{"id", &m.id}, std::pair{"name", &m.name},
                             std::pair{"description", &m.description}, std::pair{"author", &m.author}}) {
        // Each of the four texts must be there as a string, though it may be empty. Other keys in
        // the object are ignored.
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return std::nullopt;
        *into = v.toString();
    }
    const QJsonValue perms = o.value(QStringLiteral("permissions"));
    if (!perms.isArray())
        return std::nullopt;
    for (const QJsonValue& p : perms.toArray()) {
        // One unknown permission refuses the whole manifest, so a typing mistake can't quietly
        // take a permission away.
        const auto perm = p.isString() ? AddonPermissions::fromRaw(p.toString()) : std::nullopt;
        if (!perm)
            return std::nullopt;
        m.permissions << *perm;
    }
    return m;
}

QString claudeMd(const Addon& addon)
{
    return QStringLiteral("# Korvane add-on: ") + addon.name + AddonAI::editFolderIntroduction()
        + AddonAI::apiReference();
}

QString editableFolder(const Addon& addon, const QStringList& takenFolders)
{
    if (addon.devPath)
        return *addon.devPath;
    QString name = addon.name;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString clean;
    for (QChar c : name)
        if (c.category() != QChar::Other_Control)
            clean += c;
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    clean = clean.trimmed();
    // Without a fallback, a name such as "..." would leave nothing and the path would be the
    // shared parent folder itself.
    if (clean.isEmpty())
        clean = QStringLiteral("Add-on");
    const QString base = AppPaths::home() + QStringLiteral("/Korvane Add-ons/");
    QStringList taken;
    for (const QString& t : takenFolders)
        taken << QDir::cleanPath(t);
    // Only the given list is consulted, not the disk. With "Notes" and "Notes 2" both taken, the
    // loop stops at "Notes 3".
    QString candidate = base + clean;
    for (int n = 2; taken.contains(QDir::cleanPath(candidate)); ++n)
        candidate = base + clean + QLatin1Char(' ') + QString::number(n);
    return candidate;
}

std::optional<QString> exportForEditing(const Addon& addon, const QStringList& takenFolders, QString* error)
{
    const QString dir = editableFolder(addon, takenFolders);
    auto fail = [error](const QString& why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QFileInfo info(dir);
    // Asked before mkpath, which would accept a link to an existing folder.
    if (info.isSymLink())
        return fail(QStringLiteral("“%1” is a link, not a folder.").arg(dir));
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("Korvane couldn't make the folder “%1”.").arg(dir));
    // The files are written one after another, so a failure leaves the earlier ones in place.
    if (!storeWriteAtomically(dir + QStringLiteral("/addon.js"), addon.code.toUtf8(), error))
        return std::nullopt;
    const Manifest m{addon.id, addon.name, addon.description, addon.author, addon.permissions};
    if (!storeWriteAtomically(dir + QStringLiteral("/manifest.json"), encodeManifest(m), error))
        return std::nullopt;
    if (!storeWriteAtomically(dir + QStringLiteral("/CLAUDE.md"), claudeMd(addon).toUtf8(), error))
        return std::nullopt;
    return dir;
}

QDateTime devStamp(const QString& dir)
{
    QDateTime latest;
    // CLAUDE.md isn't looked at, so editing it doesn't count as a change to the add-on.
    for (const char* file : {"addon.js", "manifest.json"}) {
        const QFileInfo info(dir + QLatin1Char('/') + QLatin1String(file));
        if (!info.exists() && !info.isSymLink())
            continue;
        const QDateTime when = info.lastModified().toUTC();
        if (when.isValid() && (!latest.isValid() || when > latest))
            latest = when;
    }
    return latest;
}

// "My Cool  Tool!" gives "my-cool-tool-" and the suffix. A name without letters or digits gives
// just "-" and the suffix, which isValidId still accepts.
QString slug(const QString& name)
{
    const QString lower = name.toLower();
    QStringList pieces;
    QString piece;
    for (QChar c : lower) {
        if (c.isLetterOrNumber()) {
            piece += c;
        } else if (!piece.isEmpty()) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces.join(QLatin1Char('-')) + QLatin1Char('-') + storeNewSuffix();
}

}  // namespace korvane::AddonStore
