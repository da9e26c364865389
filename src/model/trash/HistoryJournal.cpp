/*
 * Keeps this process's journal of history records and, through mergeOrphans(), brings the journals
 * of ended processes into the history. Writers append JSON lines under one lock, while a set of
 * open swaps and a count of unsaved entries decide when the file may be emptied or removed. A swap
 * is written as intent, then optionally made and placed, then entry or dropped. Reading back
 * replays those lines by id, settles swaps that have neither an entry nor a drop, and saves the
 * result before the journal is removed or set aside.
 */
#include "model/trash/HistoryJournal.h"

#include "model/trash/History.h"
#include "platform/AppPaths.h"
#include "platform/AppendJournal.h"
#include "platform/CheckedRead.h"
#include "platform/FileSwap.h"
#include "platform/PermanentDelete.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <mutex>

namespace korvane::HistoryJournal {

namespace {

// A run of 100,000 items writes a few tens of megabytes; a larger file was
// not written by us.
constexpr qint64 kJournalMaxBytes = 128 * 1024 * 1024;

// `lock` guards all the other members. A journal with an open swap or an unsaved entry outlives
// the process, so that mergeOrphans() in a later one can pick it up.
struct JournalState {
    std::mutex lock;
    platform::AppendJournal file;
    QString dir;
    QSet<QUuid> open;       // swaps under way: their intent is in the file
    qsizetype unsaved = 0;  // entries in the file not yet in "history.json"
    ~JournalState()
    {
        // Everything it held is in the history: nothing for a later start.
        if (file.madeHere() && open.isEmpty() && unsaved == 0)
            file.remove();
    }
};

JournalState& journalState()
{
    // Made on first use and destroyed at a normal exit, which is when the destructor may remove
    // the file. A killed process never gets there, so its journal stays.
    static JournalState s;
    return s;
}

QString journalId(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Lines at the end of this process's journal, made on first use (and
// anew in a forked child, or when the data folder is another one). The
// caller holds the lock.
bool journalAppendLines(JournalState& s, const QByteArray& lines, bool durable)
{
    // The folder is made only with the file: a journal kept open is not
    // asked to make it again on every line.
    QString dir = AppPaths::appSupportPath();
    if (!s.file.madeHere() || dir != s.dir) {
        dir = AppPaths::appSupportDir();
        s.file = platform::AppendJournal::create(dir + QLatin1Char('/') + QLatin1String(kNamePrefix)
                                                 + journalId(QUuid::createUuid()) + QStringLiteral(".jsonl"));
        s.dir = dir;
        // Both describe lines of the former file. Carried over, they would keep the new journal
        // from being cleared for records it doesn't hold.
        s.open.clear();
        s.unsaved = 0;
    }
    if (s.file.append(lines, durable))
        return true;
    qWarning("Korvane: the history journal %s could not be written", qUtf8Printable(s.file.path()));
    return false;
}

bool journalAppend(JournalState& s, const QJsonObject& record, bool durable)
{
    // Compact JSON escapes line breaks inside strings, so the added newline is the only one and a
    // record can't spill over into a second line.
    return journalAppendLines(s, QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n', durable);
}

// File names are arbitrary bytes and JSON holds Unicode text, so exact paths travel as Base64.
QString journalBytes(const QByteArray& b)
{
    return QString::fromLatin1(b.toBase64());
}

std::optional<SwapSettle::Swap> journalSwapOf(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    SwapSettle::Swap s;
    const QString kind = o.value(QStringLiteral("kind")).toString();
    if (kind != QLatin1String("shrink") && kind != QLatin1String("merge"))
        return std::nullopt;
    s.kind = kind == QLatin1String("merge") ? SwapSettle::Swap::Kind::Merge : SwapSettle::Swap::Kind::Shrink;
    s.path = QByteArray::fromBase64(o.value(QStringLiteral("path")).toString().toLatin1());
    s.dest = QByteArray::fromBase64(o.value(QStringLiteral("dest")).toString().toLatin1());
    s.twin = QByteArray::fromBase64(o.value(QStringLiteral("twin")).toString().toLatin1());
    const auto original = History::markFromJson(o.value(QStringLiteral("original")));
    const auto replacement = History::markFromJson(o.value(QStringLiteral("replacement")));
    // A shrink knows its new file when the intent is written, so a missing mark makes the line
    // unreadable. A merge's clone doesn't exist yet at that point: its mark stays all zero until a
    // "made" line supplies it.
    if (!original || (s.kind == SwapSettle::Swap::Kind::Shrink && !replacement))
        return std::nullopt;
    s.original = *original;
    s.replacement = replacement.value_or(FileMark{});
    return s;
}

// A swap as replayed so far: `placed` stays empty unless a line told where the original went, and
// settling has to work with either.
struct OpenSwap {
    HistoryEntry draft;
    SwapSettle::Swap swap;
    std::optional<SwapSettle::Placement> placed;
};

// What one journal says: its entries, and the swaps it left open.
struct JournalRead {
    // Keyed by id, so a later line for the same entry replaces the earlier one. An entry written
    // by recordFinished() and again by recordEntry() counts once.
    QHash<QUuid, HistoryEntry> entries;
    QHash<QUuid, OpenSwap> open;
    QSet<QUuid> dropped;
};

// False means the line itself is unreadable. A well-formed line about a swap this journal doesn't
// know is passed over and still returns true.
bool journalLine(const QByteArray& line, JournalRead& r)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (o.contains(QStringLiteral("entry"))) {
        const auto e = History::entryFromJson(o.value(QStringLiteral("entry")));
        if (e)
            r.entries.insert(e->id, *e);
        return e.has_value();
    }
    if (o.contains(QStringLiteral("intent"))) {
        const auto e = History::entryFromJson(o.value(QStringLiteral("intent")));
        const auto swap = journalSwapOf(o.value(QStringLiteral("swap")));
        if (e && swap)
            r.open.insert(e->id, OpenSwap{*e, *swap, std::nullopt});
        return e && swap;
    }
    const QUuid placed = QUuid::fromString(o.value(QStringLiteral("placed")).toString());
    const QJsonValue trashPath = o.value(QStringLiteral("trashPath"));
    if (!placed.isNull()) {
        const auto mark = History::markFromJson(o.value(QStringLiteral("mark")));
        if (!trashPath.isString() || !mark)
            return false;
        // Without the contains() test, operator[] would create an empty swap for an unknown id,
        // and that would later be settled like a real one.
        if (r.open.contains(placed))
            r.open[placed].placed = SwapSettle::Placement{trashPath.toString(), *mark};
        return true;
    }
    const QUuid made = QUuid::fromString(o.value(QStringLiteral("made")).toString());
    if (!made.isNull()) {
        const auto mark = History::markFromJson(o.value(QStringLiteral("mark")));
        const QJsonValue twin = o.value(QStringLiteral("twin"));
        if (!twin.isString() || !mark)
            return false;
        // Only a merge learns its twin late; a shrink's twin and mark came with the intent and are
        // not overwritten.
        if (r.open.contains(made) && r.open[made].swap.kind == SwapSettle::Swap::Kind::Merge) {
            r.open[made].swap.twin = QByteArray::fromBase64(twin.toString().toLatin1());
            r.open[made].swap.replacement = *mark;
        }
        return true;
    }
    const QUuid dropped = QUuid::fromString(o.value(QStringLiteral("dropped")).toString());
    // Drops are collected apart and applied once all lines are read, so they need no matching
    // intent here.
    if (!dropped.isNull())
        r.dropped.insert(dropped);
    return !dropped.isNull();
}

// The entries a killed run's journal holds, its open swaps settled.
QList<HistoryEntry> journalEntries(const QByteArray& data, const QString& path, QStringList& bad)
{
    JournalRead r;
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each record ends in a newline, so the split leaves an empty last piece. A record cut
        // short by a kill isn't blank: it fails to parse and is reported, while the lines before
        // it still count.
        if (lines.at(i).trimmed().isEmpty())
            continue;
        if (!journalLine(lines.at(i), r))
            bad.append(QStringLiteral("Line %1 of the history journal “%2” could not be read, so it was left out; "
                                      "the file was kept beside it.")
                           .arg(i + 1)
                           .arg(path));
    }
    const QByteArray home = QFile::encodeName(AppPaths::home());
    for (auto it = r.open.cbegin(); it != r.open.cend(); ++it) {
        // An entry or a drop closes a swap wherever it stands in the file. With intents A, B and
        // C, an entry for A and a drop for B, only C goes on to be settled.
        if (r.entries.contains(it.key()) || r.dropped.contains(it.key()))
            continue;
        // A refused swap yields no entry and is only logged; it isn't added to `bad`.
        if (const auto refused = SwapSettle::refusal(it->draft, it->swap, home)) {
            qWarning("Korvane: %s", qUtf8Printable(*refused));
            continue;
        }
        if (const auto e = SwapSettle::settle(it->draft, it->swap, it->placed))
            r.entries.insert(e->id, *e);
    }
    QList<HistoryEntry> out = r.entries.values();
    // The hash gives its values in no useful order, so they are put in order of time. Dates are
    // whole seconds, so the order within one second means nothing.
    std::stable_sort(out.begin(), out.end(), [](const HistoryEntry& a, const HistoryEntry& b) { return a.date < b.date; });
    return out;
}

// Merges one journal nobody holds; its problems go to `bad`.
void mergeJournal(const QString& path, QStringList& bad)
{
    // The claim is held until this function returns, so no other process that takes the same lock
    // can merge or remove the journal between the read and the end.
    const platform::WorkingCopyLock claim = platform::lockWorkingCopy(QFile::encodeName(path));
    if (!claim.held())
        return;  // a live run's, or not a regular file
    // Only the person's own record, which no other account could have written.
    const platform::CheckedRead read = platform::readOwnCheckedFile(path, kJournalMaxBytes);
    QStringList problems;
    if (!read.ok())
        problems.append(read.error);
    // A failed read gives no entries but does leave a problem, so the file skips the save and is
    // moved aside below instead of being removed.
    const QList<HistoryEntry> entries = read.ok() ? journalEntries(read.data, path, problems) : QList<HistoryEntry>();
    bool written = true;
    if (!entries.isEmpty())
        History::save(entries, &written);
    // Leaving before the file is touched or anything is added to `bad` means its problems are
    // reported by the start that does manage to save.
    if (!written)
        return;  // kept whole for the next start
    if (problems.isEmpty())
        platform::removeEntryNoFollow(QFile::encodeName(path).toStdString());
    else
        platform::moveAsideUnreadable(path);
    for (const QString& p : problems)
        qWarning("Korvane: %s", qUtf8Printable(p));
    bad += problems;
}

}  // namespace

bool recordEntry(const HistoryEntry& entry)
{
    return recordEntries({entry});
}

bool recordEntries(const QList<HistoryEntry>& entries)
{
    return recordEntryLines(entries, entryLines(entries));
}

QByteArray entryLines(const QList<HistoryEntry>& entries)
{
    // Written as the file's own writer writes an entry, without a document
    // per line: a batched run journals every item as it moves.
    QByteArray lines;
    // A rough size per entry that only spares reallocations; longer entries still fit.
    lines.reserve(entries.size() * 400);
    for (const HistoryEntry& e : entries) {
        lines += "{\"entry\":";
        History::appendEntryJson(lines, e);
        lines += "}\n";
    }
    return lines;
}

// `lines` is what gets written and `entries` is what gets counted, so both must describe the same
// records.
bool recordEntryLines(const QList<HistoryEntry>& entries, const QByteArray& lines)
{
    JournalState& s = journalState();
    std::lock_guard hold(s.lock);
    // Only what reached the disk counts as journaled.
    if (!journalAppendLines(s, lines, false))
        return false;
    // From here the owner has the entry, so its swap no longer holds the journal open. Ids that
    // never were swaps are simply not found.
    for (const HistoryEntry& e : entries)
        s.open.remove(e.id);
    // Counts records, not distinct ids: an entry recorded twice adds two, and saved() must be told
    // of both before the count is back at zero.
    s.unsaved += entries.size();
    return true;
}

bool recordIntent(const HistoryEntry& draft, const SwapSettle::Swap& swap)
{
    QJsonObject where{
        {QStringLiteral("kind"), swap.kind == SwapSettle::Swap::Kind::Merge ? QStringLiteral("merge") : QStringLiteral("shrink")},
        {QStringLiteral("path"), journalBytes(swap.path)},
        {QStringLiteral("dest"), journalBytes(swap.dest)},
        {QStringLiteral("twin"), journalBytes(swap.twin)},
        {QStringLiteral("original"), History::markJson(swap.original)}};
    // Inode 0 stands for no file yet, as with a merge whose clone is still to be made; the key is
    // then left out and reads back as absent.
    if (swap.replacement.inode != 0)
        where.insert(QStringLiteral("replacement"), History::markJson(swap.replacement));
    JournalState& s = journalState();
    std::lock_guard hold(s.lock);
    // The only record written durably. The files change right after it, and without it on the disk
    // a later start would have nothing to settle the swap from.
    if (!journalAppend(s, {{QStringLiteral("intent"), History::entryJson(draft)}, {QStringLiteral("swap"), where}}, true))
        return false;
    // Marked open only once the intent is written; a swap that never starts would otherwise block
    // clearing for good.
    s.open.insert(draft.id);
    return true;
}

// A failed write is only logged, since the original has already moved. Settling then runs without
// a placement.
void recordPlaced(const QUuid& id, const QString& trashPath, const FileMark& placed)
{
    JournalState& s = journalState();
    std::lock_guard hold(s.lock);
    journalAppend(s,
                  {{QStringLiteral("placed"), journalId(id)},
                   {QStringLiteral("trashPath"), trashPath},
                   {QStringLiteral("mark"), History::markJson(placed)}},
                  false);
}

bool recordMade(const QUuid& id, const QByteArray& twin, const FileMark& made)
{
    JournalState& s = journalState();
    std::lock_guard hold(s.lock);
    return journalAppend(s,
                         {{QStringLiteral("made"), journalId(id)},
                          {QStringLiteral("twin"), journalBytes(twin)},
                          {QStringLiteral("mark"), History::markJson(made)}},
                         false);
}

// Leaves both the open set and the unsaved count alone, so the journal can't be emptied between
// the worker finishing and the owner's recordEntry() or recordEntries() for the same id.
void recordFinished(const HistoryEntry& entry)
{
    JournalState& s = journalState();
    std::lock_guard hold(s.lock);
    journalAppend(s, {{QStringLiteral("entry"), History::entryJson(entry)}}, false);
}

void recordDropped(const QUuid& id)
{
    JournalState& s = journalState();
    std::lock_guard hold(s.lock);
    journalAppend(s, {{QStringLiteral("dropped"), journalId(id)}}, false);
    // Closed even when the line could not be written, as the swap is over for this process and
    // must not block clearing.
    s.open.remove(id);
}

void saved(qsizetype count)
{
    JournalState& s = journalState();
    std::lock_guard hold(s.lock);
    // Held at zero because a new journal restarts the count: if 3 entries were recorded in the
    // former one, a later saved(3) would otherwise give -3.
    s.unsaved = std::max<qsizetype>(0, s.unsaved - count);
}

bool clearIfSettled()
{
    JournalState& s = journalState();
    std::lock_guard hold(s.lock);
    // The order matters: the file is emptied only after every other test has passed. madeHere()
    // comes first so that a forked child leaves its parent's journal alone.
    return s.file.madeHere() && s.open.isEmpty() && s.unsaved == 0 && s.file.clear();
}

QStringList mergeOrphans()
{
    const QString dir = AppPaths::appSupportDir();
    QString mine;
    {
        // The lock is held just to copy the path, so other threads can go on recording while the
        // merging below reads and saves.
        JournalState& s = journalState();
        std::lock_guard hold(s.lock);
        if (s.file.madeHere())
            mine = s.file.path();
    }
    QStringList bad;
    // Hidden and System widen the listing to odd items such as broken links; mergeJournal() passes
    // over whatever it can't lock as a regular file.
    const QStringList names = QDir(dir).entryList({QLatin1String(kNamePrefix) + QStringLiteral("*.jsonl")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = dir + QLatin1Char('/') + name;
        // This process's own journal is still in use and must be neither merged nor removed here.
        if (path != mine)
            mergeJournal(path, bad);
    }
    return bad;
}

}  // namespace korvane::HistoryJournal
