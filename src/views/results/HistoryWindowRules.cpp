/*
 * Turns the list of past cleanups into the texts and figures of the history window. No state is
 * kept between calls: each function works on the list it is given and returns new values. The
 * results feed one another: emptied yields the ids that days leaves out and the times that detail
 * takes for a row, and the sum from ownShare fits the last argument of trashCard. Where a file
 * system check is needed it can be passed in, so one answer from presentInTrash can serve several
 * calls.
 */
#include "views/results/HistoryWindowRules.h"

#include "model/scan/Fmt.h"
#include "views/results/FileListRules.h"
#include "platform/NoReplaceMove.h"
#include "views/style/Theme.h"

#include <QFileInfo>
#include <QMap>

namespace korvane::HistoryWindowRules {

using Kind = HistoryEntry::Kind;

// Builds up to two parts and joins them; the fixed sentence appears only when both are missing. A
// sessionFreed of zero or less adds no part.
QString subtitle(int64_t sessionFreed, const QList<HistoryEntry>& history)
{
    QStringList parts;
    if (sessionFreed > 0)
        parts << Fmt::bytes(sessionFreed) + QStringLiteral(" since you opened Korvane");
    if (!history.isEmpty()) {
        // The list may come in any order, so the smallest date is searched for. first() is valid
        // here because the list is not empty.
        QDateTime oldest = history.first().date;
        for (const HistoryEntry& e : history)
            oldest = std::min(oldest, e.date);
        parts << QStringLiteral("listed since ") + Fmt::abbreviatedDate(oldest.toLocalTime().date());
    }
    return parts.isEmpty() ? QStringLiteral("Every cleanup is listed here.") : parts.join(QStringLiteral(" · "));
}

// Adds each entry's size to at most one group, then drops the groups that stayed at zero.
QList<Group> breakdown(const QList<HistoryEntry>& history, std::function<bool(const HistoryEntry&)> inTrash,
                       std::function<bool(const QString&)> exists)
{
    if (!inTrash)
        inTrash = [](const HistoryEntry& e) { return e.isInTrash(); };
    // QFileInfo::exists follows links and says no for a link whose target is gone, so isSymLink is
    // asked as well: the link itself still counts as present.
    if (!exists)
        exists = [](const QString& p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
    // The loop below reaches these rows by index, 0 to 4, and the result keeps their order. Moving
    // a row means changing the indexes too.
    QList<Group> groups{
        {QStringLiteral("In the Trash"), QStringLiteral("trash"), Token::orange, std::nullopt, 0},
        {QStringLiteral("Deleted"), QStringLiteral("trash.slash"), Token::red, std::nullopt, 0},
        {QStringLiteral("Cleaned up"), QStringLiteral("sparkles"), Token::green, CategoryHue::teal, 0},
        {QStringLiteral("Copies merged"), QStringLiteral("square.on.square"), Token::green, std::nullopt, 0},
        {QStringLiteral("Moved away"), QStringLiteral("externaldrive"), Token::accent, CategoryHue::blue, 0},
    };
    for (const HistoryEntry& e : history) {
        // Asked before the restored flag and the kind, so an entry found in the Trash counts there
        // whatever those say, and the continue keeps its size from being added a second time.
        if (inTrash(e)) {
            groups[0].size += e.size;
            continue;
        }
        if (e.restored)
            continue;
        switch (e.kind) {
        case Kind::Trashed:
            // Deleted means that no Trash path was recorded or that nothing exists there now. If
            // something does exist although inTrash said no, the size goes to no group.
            if (!e.trashPath || !exists(*e.trashPath))
                groups[1].size += e.size;
            break;
        case Kind::Cleaned: groups[2].size += e.size; break;
        case Kind::Merged: groups[3].size += e.size; break;
        case Kind::Moved:
        case Kind::Offloaded: groups[4].size += e.size; break;
        // Kinds without a row, such as Shrunk and Emptied, add nothing here.
        default: break;
        }
    }
    QList<Group> shown;
    for (const Group& g : groups)
        if (g.size > 0)
            shown.append(g);
    return shown;
}

// Given the same inTrash, this equals what breakdown puts in its first group, because both apply
// the same test and the same default.
int64_t ownShare(const QList<HistoryEntry>& history, std::function<bool(const HistoryEntry&)> inTrash)
{
    int64_t sum = 0;
    for (const HistoryEntry& e : history)
        if (inTrash ? inTrash(e) : e.isInTrash())
            sum += e.size;
    return sum;
}

QSet<QString> presentInTrash(const QList<HistoryEntry>& history, std::function<bool(const QString&)> exists)
{
    if (!exists)
        exists = [](const QString& p) { return platform::existsNoFollow(p); };
    QSet<QString> present;
    // The order of the tests matters: mayBeInTrash() has to hold before trashPath is dereferenced,
    // and a path already found is not looked up again. A path found missing is not remembered, so
    // a second entry with that path asks again.
    for (const HistoryEntry& e : history)
        if (e.mayBeInTrash() && !present.contains(*e.trashPath) && exists(*e.trashPath))
            present.insert(*e.trashPath);
    return present;
}

CardLines trashCard(bool unreadable, const std::optional<TrashSize>& measured, int64_t own)
{
    CardLines c;
    const bool hasItems = measured && measured->items > 0;
    c.symbol = hasItems ? QStringLiteral("trash.fill") : QStringLiteral("trash");
    c.openButton = hasItems;
    // Being unreadable outranks any measurement, and a missing measurement means still measuring,
    // not empty. The symbol and the button were already set from hasItems alone.
    if (unreadable) {
        c.title = QStringLiteral("Korvane can't look inside the Trash");
        c.text = QStringLiteral("Its folder is locked (system or other people's files), so it can't be seen "
                                "or emptied here.");
    } else if (!measured) {
        c.measuring = true;
        c.title = QStringLiteral("Measuring the Trash…");
    } else if (hasItems) {
        c.title = Fmt::bytes(measured->size) + QStringLiteral(" waiting in the Trash");
        c.text = QStringLiteral("That space only comes back once the Trash is emptied.");
        // The share is capped at the measured size, so the sentence can't claim more than the
        // whole: with 2 GB measured and 3 GB of own entries it says 2 GB.
        if (own > 0)
            c.text += QStringLiteral(" ") + Fmt::bytes(std::min(measured->size, own))
                      + QStringLiteral(" of it is from Korvane and can still be put back below.");
    } else {
        c.title = QStringLiteral("The Trash is empty");
    }
    return c;
}

// Walks the history from oldest to newest, remembering which entry last put something at each
// Trash path. An Emptied entry whose path matches is hidden, and its date goes to the remembered
// entry. For example, A trashed to path P at 10:00 and P emptied at 12:00 gives A the time 12:00
// and hides the second entry.
Folding emptied(const QList<HistoryEntry>& history)
{
    QList<HistoryEntry> ordered = history;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) { return a.date < b.date; });
    Folding f;
    QHash<QString, QUuid> byTrashPath;
    for (const HistoryEntry& e : ordered) {
        if ((e.kind == Kind::Trashed || e.kind == Kind::Shrunk) && !e.restored && e.trashPath) {
            // A later entry with the same Trash path replaces the earlier one, so an emptying is
            // credited to the latest item placed there before it.
            byTrashPath.insert(*e.trashPath, e.id);
        } else if (e.kind == Kind::Emptied && byTrashPath.contains(e.path)) {
            // take() also forgets the path, so a second Emptied entry for it stays visible unless
            // something was put there again in between.
            f.emptiedAt.insert(byTrashPath.take(e.path), e.date);
            f.hidden.insert(e.id);
        }
    }
    return f;
}

// Sorts newest first and starts a group whenever the local date changes. Entries of one day are
// adjacent after the sort, so comparing with the last group is enough, and a day whose entries are
// all hidden gets no group.
QList<Day> days(const QList<HistoryEntry>& history, const QSet<QUuid>& hidden)
{
    QList<HistoryEntry> ordered = history;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) { return a.date > b.date; });
    QList<Day> out;
    for (const HistoryEntry& e : ordered) {
        if (hidden.contains(e.id))
            continue;
        const QDate d = e.date.toLocalTime().date();
        if (out.isEmpty() || out.last().day != d)
            out.append(Day{d, {}});
        out.last().entries.append(e);
    }
    return out;
}

QString detail(const HistoryEntry& entry, const std::optional<QDateTime>& emptiedAt, const QString& home,
               std::optional<bool> inTrash)
{
    const QString folder = FileListRules::holdingFolder(entry.path, home);
    const QDateTime local = entry.date.toLocalTime();
    const QString time = Fmt::shortTime(local.time());
    const QString dot = QStringLiteral(" · ");
    // A restored entry gets the ordinary line even if an emptying time was passed in.
    if (!emptiedAt || entry.restored)
        return (inTrash ? entry.kindLabel(*inTrash) : entry.kindLabel()) + dot + folder + dot + time;
    const QDateTime gone = emptiedAt->toLocalTime();
    QString when = Fmt::shortTime(gone.time());
    // The date is added only when the emptying fell on another local day than the entry; on the
    // same day the time alone is clear.
    if (gone.date() != local.date())
        when = Fmt::abbreviatedDate(gone.date()) + QLatin1Char(' ') + when;
    if (entry.kind == Kind::Shrunk)
        return QStringLiteral("Shrunk ") + time + QStringLiteral(" · original deleted ") + when + dot + folder;
    return QStringLiteral("Moved to the Trash ") + time + QStringLiteral(" · Trash emptied ") + when + dot + folder;
}

QString emptyListText(int64_t totalFreed)
{
    if (totalFreed > 0)
        return QStringLiteral("Earlier cleanups count toward the total but weren't listed yet. From now on, "
                              "everything shows up here.");
    return QStringLiteral("What you clean up shows up here, and you can put things back while they're in the Trash.");
}

}  // namespace korvane::HistoryWindowRules
