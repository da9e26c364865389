#include "model/trash/History.h"

#include "model/scan/JsonText.h"
#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/DirReader.h"
#include "platform/FileLock.h"
#include "platform/NoReplaceMove.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QtDebug>
#include <cstdio>
#include <mutex>
#include <vector>

namespace korvane::History {

namespace {

// The history file that failed to load in this process and still has to be
// moved aside before anything is written at its place.
std::mutex g_asideLock;
QString g_unreadablePath;

// The file this process wrote last, as it stood right after (under the
// history's lock), and the entries it holds: a save that finds the file
// still so merges with those instead of reading and decoding it again,
// which is most of a save's cost with a long history. Anything else at
// the name (another process's save, a hand edit) is read as before.
struct LastWritten {
    QString path;
    platform::PathStat stat;
    QList<HistoryEntry> entries;
};
std::mutex g_lastWrittenLock;
LastWritten g_lastWritten;

bool sameFile(const platform::PathStat& a, const platform::PathStat& b)
{
    return a.ok && b.ok && a.regular && a.dev == b.dev && a.ino == b.ino && a.length == b.length && a.mtime == b.mtime;
}

// "yyyy-MM-ddTHH:mm:ssZ"; a UTC date of four-digit years (every entry's) is
// written directly, which is much cheaper than a formatted QDateTime.
QString isoDate(const QDateTime& date)
{
    if (!date.isValid() || date.timeSpec() != Qt::UTC || date.date().year() < 0 || date.date().year() > 9999)
        return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    const QDate d = date.date();
    const QTime t = date.time();
    char text[21];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    return QString::fromLatin1(text, 20);
}

// isoDate(date) as a JSON string, written straight onto `out`.
void appendIsoDate(QByteArray& out, const QDateTime& date)
{
    if (!date.isValid() || date.timeSpec() != Qt::UTC || date.date().year() < 0 || date.date().year() > 9999) {
        appendJsonString(out, isoDate(date));
        return;
    }
    const QDate d = date.date();
    const QTime t = date.time();
    char text[23];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02dZ\"", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    out.append(text, 22);
}

std::optional<QDateTime> parseIsoDate(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})Z$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

std::optional<QUuid> parseUuid(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

std::optional<QString> requiredString(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// Missing and null both mean absent; any other non-string is a fault.
bool optionalString(const QJsonObject& o, const QString& key, std::optional<QString>& out)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

// "replacementMark": {"device", "inode" (decimal strings, as they may need
// all 64 bits), "size", "mtime", "mtimeNsec" (integers)}; absent or null in
// entries written before it existed.
std::optional<FileMark> decodeMark(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject m = v.toObject();
    bool devOk = false;
    bool inoOk = false;
    FileMark mark;
    mark.device = m.value(QStringLiteral("device")).toString().toULongLong(&devOk);
    mark.inode = m.value(QStringLiteral("inode")).toString().toULongLong(&inoOk);
    for (const auto& [key, field] : {std::pair{QStringLiteral("size"), &mark.size},
                                     std::pair{QStringLiteral("mtime"), &mark.mtimeSec},
                                     std::pair{QStringLiteral("mtimeNsec"), &mark.mtimeNsec}}) {
        const QJsonValue n = m.value(key);
        if (!n.isDouble() || n.toInteger(0) != n.toInteger(1))
            return std::nullopt;
        *field = n.toInteger();
    }
    if (!devOk || !inoOk || mark.inode == 0)
        return std::nullopt;
    return mark;
}

bool optionalMark(const QJsonObject& o, std::optional<FileMark>& out)
{
    const QJsonValue v = o.value(QStringLiteral("replacementMark"));
    out.reset();
    if (v.isUndefined() || v.isNull())
        return true;
    out = decodeMark(v);
    return out.has_value();
}

// "replacementBytes": the smaller file's exact name bytes, percent-encoded.
// They count only while they read as the entry's "replacement" text, so a
// record can't point the bytes anywhere its text doesn't name; otherwise the
// entry keeps its text alone.
bool optionalBytes(const QJsonObject& o, const std::optional<QString>& text, std::optional<QByteArray>& out)
{
    const QJsonValue v = o.value(QStringLiteral("replacementBytes"));
    out.reset();
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    const QByteArray bytes = QByteArray::fromPercentEncoding(v.toString().toLatin1());
    if (text && QFile::decodeName(bytes) == *text)  // text only: compared
        out = bytes;
    return true;
}

std::optional<HistoryEntry> decodeEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    HistoryEntry e;

    const auto id = requiredString(o, QStringLiteral("id"));
    const auto date = requiredString(o, QStringLiteral("date"));
    const auto name = requiredString(o, QStringLiteral("name"));
    const auto path = requiredString(o, QStringLiteral("path"));
    const auto kind = requiredString(o, QStringLiteral("kind"));
    if (!id || !date || !name || !path || !kind)
        return std::nullopt;
    const auto uuid = parseUuid(*id);
    const auto when = parseIsoDate(*date);
    const auto k = historyKindFromRaw(*kind);
    if (!uuid || !when || !k)
        return std::nullopt;

    // The size must be a whole number that fits 64 bits: toInteger() answers
    // its default otherwise, so two different defaults tell the cases apart.
    const QJsonValue size = o.value(QStringLiteral("size"));
    if (!size.isDouble() || size.toInteger(0) != size.toInteger(1))
        return std::nullopt;

    const QJsonValue restored = o.value(QStringLiteral("restored"));
    const QJsonValue admin = o.value(QStringLiteral("admin"));
    if (!restored.isBool() || !admin.isBool())
        return std::nullopt;

    if (!optionalString(o, QStringLiteral("trashPath"), e.trashPath)
        || !optionalString(o, QStringLiteral("replacement"), e.replacement) || !optionalMark(o, e.replacementMark)
        || !optionalBytes(o, e.replacement, e.replacementBytes))
        return std::nullopt;

    e.id = *uuid;
    e.date = *when;
    e.name = *name;
    e.path = *path;
    e.size = size.toInteger();
    e.kind = *k;
    e.restored = restored.toBool();
    e.admin = admin.toBool();
    return e;
}

QJsonObject encodeEntry(const HistoryEntry& e)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), e.id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("date"), isoDate(e.date));
    o.insert(QStringLiteral("name"), e.name);
    o.insert(QStringLiteral("path"), e.path);
    o.insert(QStringLiteral("size"), qint64(e.size));
    o.insert(QStringLiteral("kind"), rawValue(e.kind));
    if (e.trashPath)
        o.insert(QStringLiteral("trashPath"), *e.trashPath);
    o.insert(QStringLiteral("restored"), e.restored);
    o.insert(QStringLiteral("admin"), e.admin);
    if (e.replacement)
        o.insert(QStringLiteral("replacement"), *e.replacement);
    if (e.replacementBytes)
        o.insert(QStringLiteral("replacementBytes"), QString::fromLatin1(e.replacementBytes->toPercentEncoding("/")));
    if (e.replacementMark)
        o.insert(QStringLiteral("replacementMark"), markJson(*e.replacementMark));
    return o;
}

}  // namespace

QJsonObject entryJson(const HistoryEntry& entry)
{
    return encodeEntry(entry);
}

std::optional<HistoryEntry> entryFromJson(const QJsonValue& value)
{
    return decodeEntry(value);
}

QJsonObject markJson(const FileMark& m)
{
    return {{QStringLiteral("device"), QString::number(m.device)},
            {QStringLiteral("inode"), QString::number(m.inode)},
            {QStringLiteral("size"), qint64(m.size)},
            {QStringLiteral("mtime"), qint64(m.mtimeSec)},
            {QStringLiteral("mtimeNsec"), qint64(m.mtimeNsec)}};
}

std::optional<FileMark> markFromJson(const QJsonValue& value)
{
    return decodeMark(value);
}

QString url()
{
    // appSupportDir() makes the folder on every call; a failure shows up
    // as a failed read or write of the file.
    return AppPaths::appSupportDir() + QStringLiteral("/history.json");
}

namespace {

// The file is written as Qt's compact JSON writer would write the entries'
// objects (keys in order, the same escapes), byte for byte, without
// building a document first: with a full history that is most of a save.
void writeJsonKey(QByteArray& out, const char* key, bool& first)
{
    if (!first)
        out += ',';
    first = false;
    out += '"';
    out += key;
    out += "\":";
}

void writeJsonBool(QByteArray& out, bool value)
{
    out += value ? "true" : "false";
}

void writeEntry(QByteArray& out, const HistoryEntry& e)
{
    bool first = true;
    out += '{';
    writeJsonKey(out, "admin", first);
    writeJsonBool(out, e.admin);
    writeJsonKey(out, "date", first);
    appendIsoDate(out, e.date);
    writeJsonKey(out, "id", first);
    out += '"';
    out += e.id.toByteArray(QUuid::WithoutBraces).toUpper();  // hex digits and dashes: nothing to escape
    out += '"';
    writeJsonKey(out, "kind", first);
    appendJsonString(out, rawValue(e.kind));
    writeJsonKey(out, "name", first);
    appendJsonString(out, e.name);
    writeJsonKey(out, "path", first);
    appendJsonString(out, e.path);
    if (e.replacement) {
        writeJsonKey(out, "replacement", first);
        appendJsonString(out, *e.replacement);
    }
    if (e.replacementBytes) {
        writeJsonKey(out, "replacementBytes", first);
        appendJsonString(out, QString::fromLatin1(e.replacementBytes->toPercentEncoding("/")));
    }
    if (e.replacementMark) {
        const FileMark& m = *e.replacementMark;
        writeJsonKey(out, "replacementMark", first);
        bool inner = true;
        out += '{';
        writeJsonKey(out, "device", inner);
        appendJsonString(out, QString::number(m.device));
        writeJsonKey(out, "inode", inner);
        appendJsonString(out, QString::number(m.inode));
        writeJsonKey(out, "mtime", inner);
        out += QByteArray::number(qint64(m.mtimeSec));
        writeJsonKey(out, "mtimeNsec", inner);
        out += QByteArray::number(qint64(m.mtimeNsec));
        writeJsonKey(out, "size", inner);
        out += QByteArray::number(qint64(m.size));
        out += '}';
    }
    writeJsonKey(out, "restored", first);
    writeJsonBool(out, e.restored);
    writeJsonKey(out, "size", first);
    out += QByteArray::number(qint64(e.size));
    if (e.trashPath) {
        writeJsonKey(out, "trashPath", first);
        appendJsonString(out, *e.trashPath);
    }
    out += '}';
}

}  // namespace

void appendEntryJson(QByteArray& out, const HistoryEntry& entry)
{
    writeEntry(out, entry);
}

QByteArray encode(const QList<HistoryEntry>& entries)
{
    QByteArray out;
    out.reserve(2 + entries.size() * 320);
    out += '[';
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ',';
        writeEntry(out, entries.at(i));
    }
    out += ']';
    return out;
}

std::optional<QList<HistoryEntry>> decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    QList<HistoryEntry> entries;
    entries.reserve(array.size());
    for (const QJsonValue& v : array) {
        auto e = decodeEntry(v);
        if (!e)
            return std::nullopt;
        entries.append(std::move(*e));
    }
    return entries;
}

QList<HistoryEntry> merged(const QList<HistoryEntry>& stored, const QList<HistoryEntry>& ours)
{
    // Entries are only ever added, and "restored" is only ever set: the union
    // by id, restored where either says so, loses nothing of either side.
    if (stored.isEmpty())
        return ours;
    QHash<QUuid, qsizetype> storedAt;
    storedAt.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i)
        storedAt.insert(stored.at(i).id, i);
    std::vector<char> restoredThere(size_t(ours.size()), 0);  // ours, restored only in the stored list
    QSet<QUuid> ourIds;
    ourIds.reserve(ours.size());
    bool marksToTake = false;
    for (qsizetype i = 0; i < ours.size(); ++i) {
        ourIds.insert(ours.at(i).id);
        const auto it = storedAt.constFind(ours.at(i).id);
        if (it != storedAt.constEnd() && stored.at(*it).restored && !ours.at(i).restored) {
            restoredThere[size_t(i)] = 1;
            marksToTake = true;
        }
    }
    // Every stored entry whose id ours holds, each copy of it (a file edited
    // by hand may hold one id twice), is ours already.
    std::vector<char> claimed(size_t(stored.size()), 0);
    qsizetype claimedCount = 0;
    for (qsizetype j = 0; j < stored.size(); ++j) {
        if (ourIds.contains(stored.at(j).id)) {
            claimed[size_t(j)] = 1;
            ++claimedCount;
        }
    }
    // The usual save: the file holds what this list already does.
    if (claimedCount == stored.size() && !marksToTake)
        return ours;
    // Both lists are oldest first: interleave them by date, ours first on a tie.
    QList<HistoryEntry> out;
    out.reserve(ours.size() + stored.size() - claimedCount);
    qsizetype i = 0, j = 0;
    const auto skipClaimed = [&] {
        while (j < stored.size() && claimed[size_t(j)])
            ++j;
    };
    skipClaimed();
    while (i < ours.size() || j < stored.size()) {
        if (j >= stored.size() || (i < ours.size() && ours.at(i).date <= stored.at(j).date)) {
            out.append(ours.at(i));
            if (restoredThere[size_t(i)])
                out.last().restored = true;
            ++i;
        } else {
            out.append(stored.at(j++));
            skipClaimed();
        }
    }
    return out;
}

QList<HistoryEntry> save(const QList<HistoryEntry>& entries, bool* written)
{
    if (written)
        *written = false;
    const QString path = url();
    // Another Korvane (a second window, a report or automation run) may have
    // recorded since this one loaded: re-read and merge under the lock.
    const platform::FileLock lock(path);
    const std::string pathBytes = QFile::encodeName(path).toStdString();
    std::optional<QList<HistoryEntry>> stored;
    {
        std::lock_guard guard(g_lastWrittenLock);
        if (g_lastWritten.path == path && sameFile(platform::statPath(pathBytes), g_lastWritten.stat))
            stored = g_lastWritten.entries;
    }
    QList<HistoryEntry> all = merged(stored ? *stored : load(), entries);
    {
        std::lock_guard guard(g_asideLock);
        if (g_unreadablePath == path) {
            if (!platform::moveAsideUnreadable(path))
                return all;  // writing now would destroy the file we could not read
            g_unreadablePath.clear();
        }
    }
    const qsizetype from = std::max<qsizetype>(0, all.size() - kFileCap);
    QString error;
    const QList<HistoryEntry> kept = all.mid(from);
    platform::WrittenIdentity made;
    const bool ok = platform::replacePrivateFile(path, encode(kept), &error, 0600, &made);
    if (!ok)
        qWarning("Korvane: %s", qUtf8Printable(error));
    {
        std::lock_guard guard(g_lastWrittenLock);
        g_lastWritten = {};
        const platform::PathStat now = platform::statPath(pathBytes);
        if (ok && now.ok && now.dev == made.device && now.ino == made.inode)
            g_lastWritten = {path, now, kept};
    }
    if (written)
        *written = ok;
    return all;
}

QList<HistoryEntry> load()
{
    const QString path = url();
    if (!platform::existsNoFollow(path))
        return {};
    // Through the checked reader: a pipe, a link (to /dev/zero or anywhere)
    // or an oversized file counts as unreadable and is moved aside.
    std::optional<QList<HistoryEntry>> entries;
    const platform::CheckedRead read = platform::readCheckedFile(path, kFileMaxBytes);
    if (read.ok())
        entries = decode(read.data);
    std::lock_guard guard(g_asideLock);
    if (entries) {
        if (g_unreadablePath == path)
            g_unreadablePath.clear();  // mended by hand since: nothing to move aside
        return *entries;
    }
    g_unreadablePath = path;
    return {};
}

}  // namespace korvane::History
