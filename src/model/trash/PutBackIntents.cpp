#include "model/trash/PutBackIntents.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/DirReader.h"
#include "platform/FileLock.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace korvane::PutBackIntents {

namespace {

// Two batches of a put back run under way hold about a thousand intents of
// a few hundred bytes each; a larger file was not written by us.
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

QString filePath()
{
    return AppPaths::appSupportDir() + QStringLiteral("/putting-back.json");
}

QJsonArray load()
{
    const platform::CheckedRead read = platform::readCheckedFile(filePath(), kMaxFileBytes);
    return read.ok() ? QJsonDocument::fromJson(read.data).array() : QJsonArray();
}

void store(const QJsonArray& intents)
{
    platform::replacePrivateFile(filePath(), QJsonDocument(intents).toJson(QJsonDocument::Compact));
}

QJsonArray without(QJsonArray intents, const QSet<QString>& trashPaths)
{
    for (qsizetype i = intents.size() - 1; i >= 0; --i) {
        if (trashPaths.contains(intents.at(i).toObject().value(QStringLiteral("trashPath")).toString()))
            intents.removeAt(i);
    }
    return intents;
}

std::function<void()>& hook()
{
    static std::function<void()> h;
    return h;
}

}  // namespace

void record(const QString& trashPath, const QByteArray& destination)
{
    record(QList<std::pair<QString, QByteArray>>{{trashPath, destination}});
}

void record(const QList<std::pair<QString, QByteArray>>& batch)
{
    QJsonArray added;
    QSet<QString> paths;
    for (const auto& [trashPath, destination] : batch) {
        const platform::PathStat st = platform::statPath(QFile::encodeName(trashPath).toStdString());
        if (!st.ok)
            continue;  // nothing to move: the move fails on its own
        paths.insert(trashPath);
        // Numbers as text: an inode can pass what a JSON double holds exactly.
        added.append(QJsonObject{{QStringLiteral("trashPath"), trashPath},
                                 {QStringLiteral("to"), QString::fromLatin1(destination.toBase64())},
                                 {QStringLiteral("device"), QString::number(st.dev)},
                                 {QStringLiteral("inode"), QString::number(st.ino)}});
    }
    if (added.isEmpty())
        return;
    const platform::FileLock lock(filePath());
    QJsonArray intents = without(load(), paths);
    for (const QJsonValue& v : std::as_const(added))
        intents.append(v);
    store(intents);
}

void forget(const QString& trashPath)
{
    forget(QStringList{trashPath});
}

void forget(const QStringList& trashPaths)
{
    if (trashPaths.isEmpty())
        return;
    const platform::FileLock lock(filePath());
    const QJsonArray intents = load();
    const QJsonArray rest = without(intents, QSet<QString>(trashPaths.begin(), trashPaths.end()));
    if (rest.size() != intents.size())
        store(rest);
}

QStringList settle()
{
    const platform::FileLock lock(filePath());
    const QJsonArray intents = load();
    if (intents.isEmpty())
        return {};
    QStringList done;
    for (const QJsonValue& v : intents) {
        const QJsonObject o = v.toObject();
        const QString trashPath = o.value(QStringLiteral("trashPath")).toString();
        const QByteArray to = QByteArray::fromBase64(o.value(QStringLiteral("to")).toString().toLatin1());
        bool devOk = false, inoOk = false;
        const uint64_t device = o.value(QStringLiteral("device")).toString().toULongLong(&devOk);
        const uint64_t inode = o.value(QStringLiteral("inode")).toString().toULongLong(&inoOk);
        if (trashPath.isEmpty() || to.isEmpty() || !devOk || !inoOk)
            continue;
        if (platform::statPath(QFile::encodeName(trashPath).toStdString()).ok)
            continue;  // still in the Trash: the move never happened
        const platform::PathStat there = platform::statPath(to.toStdString());
        if (there.ok && there.dev == device && there.ino == inode)
            done.append(trashPath);
    }
    store({});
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
