/*
 * Keeps the AI's earlier answers in one JSON file so later scans can reuse them. load() parses
 * strictly and gives back an empty store if a single entry is off. save() reads the file again
 * under a lock, merges by date, drops old entries and swaps in a new file. No store is held in
 * memory here: the file is the shared state, and callers pass a Store in and out. Age is checked
 * at save time and again in applies(), since load() returns entries of whatever age.
 */
#include "model/advisor/AIAnswerCache.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/FileLock.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace korvane::AIAnswerCache {

namespace {
// Thrown by the decoding helpers and caught in load(), where one bad field discards everything
// read so far.
struct Damaged {};

QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing key yields an undefined value, which is not a string, so absent and wrongly typed
    // fields both throw.
    if (!v.isString())
        throw Damaged{};
    return v.toString();
}

Answer decodeAnswer(const QJsonValue& value)
{
    if (!value.isObject())
        throw Damaged{};
    const QJsonObject o = value.toObject();
    Answer a;
    const std::optional<Verdict> verdict = verdictFromRaw(text(o, "verdict"));
    const std::optional<CleanAction> action = cleanActionFromRaw(text(o, "action"));
    if (!verdict || !action)
        throw Damaged{};
    a.verdict = *verdict;
    // A stored answer never turns into an administrator removal.
    a.action = *action == CleanAction::AdminTrash ? CleanAction::None : *action;
    a.title = text(o, "title");
    a.reason = text(o, "reason");
    a.expert = text(o, "expert");
    const QJsonValue size = o.value(QLatin1String("size"));
    // JSON numbers arrive as doubles: a size of 4096.5 marks the entry as damaged, while 4096
    // passes.
    if (!size.isDouble() || std::floor(size.toDouble()) != size.toDouble())
        throw Damaged{};
    a.size = int64_t(size.toDouble());
    a.date = QDateTime::fromString(text(o, "date"), Qt::ISODate);
    if (!a.date.isValid())
        throw Damaged{};
    a.date = a.date.toUTC();
    return a;
}

// The keys must match those decodeAnswer() asks for, since one missing key makes load() return
// nothing.
QJsonObject encodeAnswer(const Answer& a)
{
    return QJsonObject{{QStringLiteral("verdict"), rawValue(a.verdict)},
                       {QStringLiteral("title"), a.title},
                       {QStringLiteral("reason"), a.reason},
                       {QStringLiteral("action"), rawValue(a.action)},
                       {QStringLiteral("expert"), a.expert},
                       {QStringLiteral("size"), double(a.size)},
                       {QStringLiteral("date"), a.date.toUTC().toString(Qt::ISODate)}};
}
}  // namespace

QString filePath()
{
    return AppPaths::appSupportDir() + QStringLiteral("/ai-answers.json");
}

Store load()
{
    // A file that is not a plain regular file of a sane size reads as no answers.
    const platform::CheckedRead read = platform::readCheckedFile(filePath(), kMaxCacheFileBytes);
    if (!read.ok())
        return {};
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(read.data, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonObject root = doc.object();
    const QJsonValue answers = root.value(QLatin1String("answers"));
    if (!answers.isObject())
        return {};
    try {
        Store store;
        const QJsonObject map = answers.toObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            store.answers.insert(it.key(), decodeAnswer(it.value()));
        const QJsonValue summary = root.value(QLatin1String("summary"));
        // An absent or null summary is fine, but another type counts as damage and drops the
        // answers too.
        if (summary.isString())
            store.summary = summary.toString();
        else if (!summary.isUndefined() && !summary.isNull())
            return {};
        return store;
    } catch (const Damaged&) {
        return {};
    }
}

void save(const Store& store, const QDateTime& now)
{
    // Another Korvane (a second window, a report run) may have saved answers
    // since this one loaded: merged under the lock, the newer answer for an
    // item wins and none of theirs is dropped.
    const platform::FileLock lock(filePath());
    // load() takes no lock of its own, so it can run while this one is held. A damaged file loads
    // as empty and is then replaced by this store's answers alone.
    QHash<QString, Answer> merged = load().answers;
    for (auto it = store.answers.begin(); it != store.answers.end(); ++it) {
        const auto there = merged.constFind(it.key());
        // On equal dates this store's answer wins; dates are stored in whole seconds, so ties can
        // happen.
        if (there == merged.constEnd() || there->date <= it.value().date)
            merged.insert(it.key(), it.value());
    }
    const QDateTime cutoff = now.addSecs(-kMaxAgeSeconds);
    QJsonObject answers;
    for (auto it = merged.begin(); it != merged.end(); ++it) {
        // An answer exactly 1,209,600 seconds old is dropped, the same age at which applies()
        // refuses it.
        if (it.value().date > cutoff)
            answers.insert(it.key(), encodeAnswer(it.value()));
    }
    QJsonObject root{{QStringLiteral("answers"), answers}};
    if (store.summary)
        root.insert(QStringLiteral("summary"), *store.summary);
    // A complete new file replaces the old one (a link at the name included,
    // never written through), or nothing changes.
    platform::replacePrivateFile(filePath(), QJsonDocument(root).toJson(QJsonDocument::Compact));
}

void clear()
{
    const platform::FileLock lock(filePath());
    QFile::remove(filePath());
}

bool applies(const Answer& answer, int64_t currentSize, const QDateTime& now)
{
    if (answer.date.secsTo(now) >= kMaxAgeSeconds)
        return false;
    const double change = std::fabs(double(currentSize) - double(answer.size));
    const double stored = answer.size < 1 ? 1.0 : double(answer.size);
    // Either bound is enough. Below 400,000,000 stored bytes the fixed one is wider; at
    // 1,000,000,000 the size may move by just under 250,000,000.
    return change < 100000000.0 || change < stored / 4.0;
}

}  // namespace korvane::AIAnswerCache
