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

namespace korvane::PutBackIntents {

namespace {

constexpr qint64 kMaxFileBytes = 1024 * 1024;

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

QJsonArray without(QJsonArray intents, const QString& trashPath)
{
    for (qsizetype i = intents.size() - 1; i >= 0; --i) {
        if (intents.at(i).toObject().value(QStringLiteral("trashPath")).toString() == trashPath)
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
    const platform::PathStat st = platform::statPath(QFile::encodeName(trashPath).toStdString());
    if (!st.ok)
        return;  // nothing to move: the move fails on its own
    const platform::FileLock lock(filePath());
    QJsonArray intents = without(load(), trashPath);
    // Numbers as text: an inode can pass what a JSON double holds exactly.
    intents.append(QJsonObject{{QStringLiteral("trashPath"), trashPath},
                               {QStringLiteral("to"), QString::fromLatin1(destination.toBase64())},
                               {QStringLiteral("device"), QString::number(st.dev)},
                               {QStringLiteral("inode"), QString::number(st.ino)}});
    store(intents);
}

void forget(const QString& trashPath)
{
    const platform::FileLock lock(filePath());
    const QJsonArray intents = load();
    const QJsonArray rest = without(intents, trashPath);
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
