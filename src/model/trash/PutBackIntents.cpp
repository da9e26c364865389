#include "model/trash/PutBackIntents.h"

#include "model/scan/JsonText.h"
#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/DirReader.h"
#include "platform/FileLock.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace korvane::PutBackIntents {

namespace {

// Two batches of a put back run under way, and the items settled since the
// last forget, hold a few thousand intents of a few hundred bytes each; a
// larger file was not written by us.
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

QString filePath()
{
    return AppPaths::appSupportDir() + QStringLiteral("/putting-back.jsonl");
}

// Where an earlier version kept them, as one JSON array rewritten per batch:
// still read, so a put back it left cut off is settled too.
QString earlierFilePath()
{
    return AppPaths::appSupportDir() + QStringLiteral("/putting-back.json");
}

struct Intent {
    QString trashPath;
    QByteArray to;
    uint64_t device = 0;
    uint64_t inode = 0;
};

std::optional<Intent> intentOf(const QJsonValue& v)
{
    const QJsonObject o = v.toObject();
    Intent i;
    i.trashPath = o.value(QStringLiteral("trashPath")).toString();
    i.to = QByteArray::fromBase64(o.value(QStringLiteral("to")).toString().toLatin1());
    bool devOk = false, inoOk = false;
    i.device = o.value(QStringLiteral("device")).toString().toULongLong(&devOk);
    i.inode = o.value(QStringLiteral("inode")).toString().toULongLong(&inoOk);
    if (i.trashPath.isEmpty() || i.to.isEmpty() || !devOk || !inoOk)
        return std::nullopt;
    return i;
}

// One line per intent; a line that doesn't read (one cut short by a full
// disk) is passed over.
QList<Intent> load()
{
    QList<Intent> intents;
    const platform::CheckedRead read = platform::readCheckedFile(filePath(), kMaxFileBytes);
    if (read.ok()) {
        for (const QByteArray& line : read.data.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (const auto i = doc.isObject() ? intentOf(doc.object()) : std::nullopt)
                intents.append(*i);
        }
    }
    return intents;
}

QList<Intent> loadEarlier()
{
    QList<Intent> intents;
    const platform::CheckedRead read = platform::readCheckedFile(earlierFilePath(), kMaxFileBytes);
    if (read.ok()) {
        for (const QJsonValue& v : QJsonDocument::fromJson(read.data).array()) {
            if (const auto i = intentOf(v))
                intents.append(*i);
        }
    }
    return intents;
}

// What follows the identity on an intent's line.
QByteArray lineEndOf(const QString& trashPath, const QByteArray& to)
{
    QByteArray out = "\",\"to\":\"";
    out += to.toBase64();
    out += "\",\"trashPath\":";
    appendJsonString(out, trashPath);
    out += "}\n";
    return out;
}

void appendLine(QByteArray& out, uint64_t device, uint64_t inode, const QByteArray& lineEnd)
{
    // Numbers as text: an inode can pass what a JSON double holds exactly.
    out += "{\"device\":\"";
    out += QByteArray::number(qulonglong(device));
    out += "\",\"inode\":\"";
    out += QByteArray::number(qulonglong(inode));
    out += lineEnd;
}

void appendLine(QByteArray& out, const QString& trashPath, const QByteArray& to, uint64_t device, uint64_t inode)
{
    appendLine(out, device, inode, lineEndOf(trashPath, to));
}

QByteArray linesOf(const QList<Intent>& intents)
{
    QByteArray bytes;
    for (const Intent& i : intents)
        appendLine(bytes, i.trashPath, i.to, i.device, i.inode);
    return bytes;
}

bool store(const QList<Intent>& intents, const QByteArray& more = {})
{
    return platform::replacePrivateFile(filePath(), linesOf(intents) + more);
}

std::function<void()>& hook()
{
    static std::function<void()> h;
    return h;
}

}  // namespace

bool record(const QString& trashPath, const QByteArray& destination)
{
    return record(QList<std::pair<QString, QByteArray>>{{trashPath, destination}});
}

bool record(const QList<std::pair<QString, QByteArray>>& batch)
{
    QList<Planned> plans;
    for (const auto& [trashPath, destination] : batch)
        plans.append(plan(trashPath, destination));
    return record(plans);
}

Planned plan(const QString& trashPath, const QByteArray& destination)
{
    return {trashPath, lineEndOf(trashPath, destination)};
}

bool record(const QList<Planned>& batch, platform::HeldFolders* folders)
{
    // A newline first: a line an earlier write left cut short ends there,
    // and stays apart from these.
    QByteArray lines("\n");
    lines.reserve(batch.size() * 256);
    for (const auto& [trashPath, lineEnd] : batch) {
        const QByteArray bytes = QFile::encodeName(trashPath);
        std::optional<platform::ItemIdentity> id;
        if (folders) {
            id = platform::identityNoFollow(*folders, bytes);
        } else if (const platform::PathStat st = platform::statPath(bytes.toStdString()); st.ok) {
            id = platform::ItemIdentity{st.dev, st.ino};
        }
        if (!id)
            continue;  // nothing to move: the move fails on its own
        appendLine(lines, id->device, id->inode, lineEnd);
    }
    if (lines.size() == 1)
        return true;
    const platform::FileLock lock(filePath());
    if (platform::appendPrivateFile(filePath(), lines))
        return true;
    // Something not ours at the name (a link, a folder) takes no append:
    // the whole file is written anew in its place.
    return store(load(), lines);
}

void forget(const QString& trashPath)
{
    forget(QStringList{trashPath});
}

void forget(const QStringList& trashPaths)
{
    if (trashPaths.isEmpty())
        return;
    const QSet<QString> gone(trashPaths.begin(), trashPaths.end());
    const platform::FileLock lock(filePath());
    const QList<Intent> intents = load();
    QList<Intent> rest = intents;
    // A path can stand on several lines (asked again after a failed move):
    // every line of a settled one goes.
    rest.removeIf([&](const Intent& i) { return gone.contains(i.trashPath); });
    if (rest.size() != intents.size())
        store(rest);
}

QStringList settle()
{
    const platform::FileLock lock(filePath());
    const QList<Intent> intents = loadEarlier() + load();
    if (intents.isEmpty())
        return {};
    QStringList done;
    for (const Intent& i : std::as_const(intents)) {
        if (platform::statPath(QFile::encodeName(i.trashPath).toStdString()).ok)
            continue;  // still in the Trash: the move never happened
        const platform::PathStat there = platform::statPath(i.to.toStdString());
        if (there.ok && there.dev == i.device && there.ino == i.inode && !done.contains(i.trashPath)) {
            done.append(i.trashPath);
            // Its Trash record, when the run was cut off before removing it.
            platform::forgetTrashRecord(QFile::encodeName(i.trashPath));
        }
    }
    store({});
    platform::removeEntryNoFollow(QFile::encodeName(earlierFilePath()).toStdString());
    return done;
}

void setAfterMoveHook(std::function<void()> h)
{
    hook() = std::move(h);
}

void afterMove()
{
    if (hook())
        hook()();
}

}  // namespace korvane::PutBackIntents
