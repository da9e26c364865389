#pragma once
// Merging one extra copy of a duplicate group into a clone of the copy being
// kept, so both names stay and share one set of blocks. Either the copy is
// replaced whole by a clone whose bytes were compared a moment before, or it
// is left exactly as it was; the failure is a finished sentence naming the
// file. Blocking; the merge job of the state's duplicates part runs it off
// the main thread, one copy at a time.
#include "model/trash/HistoryEntry.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>

namespace korvane::platform {
enum class MergeStep;
}

namespace korvane {

class DuplicateResolver {
public:
    class Failure : public std::exception {
    public:
        // NotRecorded: the history's journal could not be written (a full
        // disk), so nothing was swapped and the job stops.
        enum class Kind { Changed, NotSame, System, NotRecorded };
        Failure(Kind kind, QString name, QString message = {});
        Kind kind() const { return m_kind; }
        // The sentence the merge job records for this copy.
        QString description() const;
        const char* what() const noexcept override { return m_what.constData(); }

    private:
        Kind m_kind;
        QString m_name;
        QString m_message;
        QByteArray m_what;
    };

    // Replaces the file at `duplicate` by a clone of `keeper`. `expectedMtime`
    // is the copy's modification time as the scan recorded it. Throws Failure.
    static void merge(const QByteArray& keeper, const QByteArray& duplicate, double expectedMtime,
                      const std::function<void(platform::MergeStep)>& stepHook = {});
    // Runs `swap`, a merge of the file at `copyPath`, with its record: the
    // intent of `draft` goes to the history's journal before anything moves,
    // its entry (or that it was dropped) after, so a kill after the exchange
    // still leaves its entry, settled at the next start (HistoryJournal).
    // Rethrows what `swap` throws; throws Failure NotRecorded, without
    // calling `swap`, when the intent can't be written. Any thread; blocking.
    static void recorded(const HistoryEntry& draft, const QByteArray& copyPath, const std::function<void()>& swap);
};

}  // namespace korvane
