/*
 * Decides from a CleanResult which texts and parts the sheet shows. Most of these functions read
 * only their arguments, so equal input gives equal output; shrunkPairs may also ask the disk
 * whether files exist. The freed bytes, the error list and the trashed URLs drive nearly every
 * choice.
 */
#include "views/results/AfterCleanupSheetRules.h"

#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkEntry.h"

#include <QFileInfo>
#include <QSet>

namespace korvane::AfterCleanupSheetRules {

bool success(const CleanResult& r)
{
    return r.errors.isEmpty();
}

QString amountLine(const CleanResult& r)
{
    if (r.headline)
        return *r.headline + QLatin1Char('.');
    if (r.trashed.isEmpty())
        return QStringLiteral("is free again.");
    return QStringLiteral("is in the Trash. Empty it to get the space back. Until then you can still put things back.");
}

std::optional<QString> totalLine(int64_t totalFreed, const CleanResult& r)
{
    // An equal total means nothing was freed before this result: 300 of 300 gives no line, 800 of
    // 300 gives one.
    if (totalFreed <= r.freed)
        return std::nullopt;
    return Fmt::bytes(totalFreed) + QStringLiteral(" freed with Korvane so far");
}

bool showsFreeSpace(const CleanResult& r, bool cloudScan)
{
    return r.freed >= 1 && r.changedDisk && !cloudScan;
}

bool nothingCleaned(const CleanResult& r)
{
    return r.freed < 1 && r.errors.isEmpty();
}

QStringList shownErrors(const CleanResult& r)
{
    QStringList out;
    for (qsizetype i = 0; i < std::min<qsizetype>(5, r.errors.size()); ++i)
        out << QStringLiteral("• ") + r.errors.at(i);
    return out;
}

bool asksIfUseful(const CleanResult& r, bool mayAsk)
{
    return r.freed >= 1 && mayAsk && r.errors.isEmpty();
}

bool offersUndo(const CleanResult& r)
{
    return !r.trashed.isEmpty();
}

QString compareLabel(int count)
{
    return count == 1 ? QStringLiteral("Compare with the original…") : QStringLiteral("Compare with the originals…");
}

QList<HistoryEntry> shrunkPairs(const CleanResult& r, const QList<HistoryEntry>& history, Exists exists)
{
    if (r.trashed.isEmpty() || r.permanentlyDeleted)
        return {};
    // QFileInfo::exists follows links and reports a dangling one as absent, so the link itself is
    // tested too.
    if (!exists)
        exists = [](const QString& p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
    QSet<QString> trashed;
    for (const QUrl& url : r.trashed)
        trashed.insert(url.toLocalFile());
    QList<HistoryEntry> out;
    for (const HistoryEntry& e : history) {
        // An entry counts only if its Trash path is among this result's URLs, which leaves out
        // files shrunk in earlier runs.
        if (e.trashPath && trashed.contains(*e.trashPath) && ShrunkPairs::comparable(e, exists))
            out.append(e);
    }
    return out;
}

}  // namespace korvane::AfterCleanupSheetRules
