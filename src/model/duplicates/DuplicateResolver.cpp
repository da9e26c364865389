/*
 * Turns the outcome of a platform clone merge into success or a Failure with a readable sentence,
 * and wraps such a merge in journal records. merge() does the work for one copy; recorded() takes
 * the merge as a callback and writes the intent before it, the clone's identity during it and the
 * outcome after it.
 */
#include "model/duplicates/DuplicateResolver.h"

#include "model/trash/HistoryJournal.h"
#include "platform/CloneMerge.h"
#include "platform/FileSwap.h"

#include <QFile>

namespace korvane {

// m_what is built by description(), which reads the other three members. That works because m_what
// is declared last in the class and so is initialised last.
DuplicateResolver::Failure::Failure(Kind kind, QString name, QString message)
    : m_kind(kind), m_name(std::move(name)), m_message(std::move(message)), m_what(description().toUtf8())
{
}

QString DuplicateResolver::Failure::description() const
{
    switch (m_kind) {
    // Changed and NotSame build their sentence from the name alone, so merge() passes no message
    // for them.
    case Kind::Changed:
        return QStringLiteral("“") + m_name + QStringLiteral("” changed since it was checked. Scan again to be safe.");
    case Kind::NotSame:
        return QStringLiteral("“") + m_name + QStringLiteral("” is no longer identical to the copy being kept.");
    case Kind::System:
    case Kind::NotRecorded:
        return m_message;
    }
    return m_message;
}

void DuplicateResolver::merge(const QByteArray& keeper, const QByteArray& duplicate, double expectedMtime,
                              const std::function<void(platform::MergeStep)>& stepHook)
{
    using Status = platform::CloneMergeResult::Status;
    // For /a/b.txt the last slash is at 2, so mid(3) gives b.txt. Without a slash, -1 + 1 keeps
    // the whole path.
    const QString name = QFile::decodeName(duplicate.mid(duplicate.lastIndexOf('/') + 1));
    const QString couldnt = QStringLiteral("Couldn't merge “") + name + QStringLiteral("”: ");
    const platform::CloneMergeResult r = platform::mergeIntoClone(keeper, duplicate, expectedMtime, stepHook);
    switch (r.status) {
    case Status::Merged:
        return;
    case Status::Changed:
        throw Failure(Failure::Kind::Changed, name);
    case Status::NotSame:
        throw Failure(Failure::Kind::NotSame, name);
    case Status::HardLinks:
        throw Failure(Failure::Kind::System, name,
                      couldnt + QStringLiteral("it has other hard links, so no space would be freed."));
    case Status::InUse:
        throw Failure(Failure::Kind::System, name,
                      couldnt + QStringLiteral("another program has it open for writing."));
    case Status::Failed:
        throw Failure(Failure::Kind::System, name, couldnt + qt_error_string(r.errorCode));
    }
}

void DuplicateResolver::recorded(const HistoryEntry& draft, const QByteArray& copyPath, const std::function<void()>& swap)
{
    // Taken before the swap, since the journal's mark has to describe the file that is about to be
    // replaced.
    const auto before = platform::fileState(copyPath);
    if (!before || !before->regular) {
        swap();  // nothing there to swap: the merge fails on its own
        return;
    }
    const auto mark = [](const platform::FileState& s) {
        return FileMark{s.id.device, s.id.inode, s.length, s.mtimeSec, s.mtimeNsec};
    };
    // Not on record, not swapped: a full disk stops the merge here. The twin
    // is named once the clone is made, before it takes the copy's place.
    if (!HistoryJournal::recordIntent(draft, {SwapSettle::Swap::Kind::Merge, copyPath, copyPath, {}, mark(*before), {}}))
        throw Failure(Failure::Kind::NotRecorded, draft.name, HistoryJournal::diskFullSentence());
    // A named object, so it lives across the swap() call below; a temporary would be gone before
    // the clone is made.
    const platform::MergeTwinWatch watch([&](const QByteArray& twin, const platform::FileState& made) {
        return HistoryJournal::recordMade(draft.id, twin, mark(made));
    });
    // Catches every exception type, not just Failure, so the intent is marked dropped however the
    // swap fails; the bare throw then passes on the original exception.
    try {
        swap();
    } catch (...) {
        HistoryJournal::recordDropped(draft.id);
        throw;
    }
    HistoryJournal::recordFinished(draft);
}

}  // namespace korvane
