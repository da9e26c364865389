#include "model/trash/HistoryBook.h"

#include "model/trash/History.h"
#include "model/trash/HistoryJournal.h"

#include <QHash>

#include <algorithm>

namespace korvane {

HistoryBook::HistoryBook(qint64 minGapMs) : m_minGapMs(minGapMs)
{
    m_lastSave.start();
}

bool HistoryBook::record(QList<HistoryEntry>& list, const HistoryEntry& entry)
{
    return record(list, QList<HistoryEntry>{entry});
}

bool HistoryBook::record(QList<HistoryEntry>& list, const QList<HistoryEntry>& entries)
{
    return take(list, entries, false);
}

bool HistoryBook::adopt(QList<HistoryEntry>& list, const QList<HistoryEntry>& journaled)
{
    return take(list, journaled, true);
}

bool HistoryBook::take(QList<HistoryEntry>& list, const QList<HistoryEntry>& entries, bool journaled)
{
    QList<HistoryEntry> real;
    for (const HistoryEntry& e : entries) {
        list.append(e);
        if (!e.madeUp)  // a made-up entry is shown, never saved
            real.append(e);
    }
    if (real.isEmpty())
        return false;
    // Entries the journal could not take stay pending all the same: the
    // next save (at the latest when the window closes) writes them.
    m_journalFailed = !journaled && !HistoryJournal::recordEntries(real);
    m_pending += real.size();
    if (!batchDue(list))
        return false;
    flush(list);
    return true;
}

bool HistoryBook::markRestored(QList<HistoryEntry>& list, const QList<HistoryEntry>& restored, bool journaled)
{
    QHash<QUuid, const HistoryEntry*> marks;
    QList<HistoryEntry> real;
    for (const HistoryEntry& e : restored) {
        if (e.madeUp)
            continue;
        marks.insert(e.id, &e);
        real.append(e);
    }
    if (real.isEmpty())
        return false;
    for (HistoryEntry& e : list) {
        if (marks.remove(e.id) > 0)
            e.restored = true;
    }
    for (const HistoryEntry* e : std::as_const(marks))
        list.append(*e);
    if (!journaled)
        m_journalFailed = !HistoryJournal::recordEntries(real);
    m_pending += real.size();
    if (!batchDue(list))
        return false;
    flush(list);
    return true;
}

bool HistoryBook::batchDue(const QList<HistoryEntry>& list) const
{
    if (m_pending < std::max(kMinBatch, list.size() / 8))
        return false;
    return m_lastSave.elapsed() >= m_minGapMs;
}

void HistoryBook::flush(QList<HistoryEntry>& list)
{
    Flush f = beginFlush(list);
    write(f);
    endFlush(list, f);
}

HistoryBook::Flush HistoryBook::beginFlush(const QList<HistoryEntry>& list) const
{
    Flush f;
    f.real = list;
    f.pending = m_pending;
    // Made-up entries are rare: the list is split only when it holds one.
    if (std::any_of(list.cbegin(), list.cend(), [](const HistoryEntry& e) { return e.madeUp; })) {
        f.real.removeIf([](const HistoryEntry& e) { return e.madeUp; });
        f.madeUp = list;
        f.madeUp.removeIf([](const HistoryEntry& e) { return !e.madeUp; });
    }
    return f;
}

void HistoryBook::write(Flush& f)
{
    // What other Korvane processes recorded meanwhile comes in with the save.
    f.saved = History::save(f.real, &f.written);
}

void HistoryBook::endFlush(QList<HistoryEntry>& list, const Flush& f)
{
    list = f.saved;
    if (!f.madeUp.isEmpty())
        list += f.madeUp;
    m_lastSave.start();
    if (!f.written)
        return;  // the journal keeps the entries for the next save, or the next start
    HistoryJournal::saved(f.pending);
    m_pending -= f.pending;
    HistoryJournal::clearIfSettled();
}

}  // namespace korvane
