#pragma once
// What the history window shows, as plain functions: the subtitle, the
// breakdown by kind, the Trash card's lines, which "emptied" entries fold
// into the entry they emptied, the days, and each row's detail line.
#include "model/trash/HistoryEntry.h"
#include "model/state/StateTypes.h"
#include "views/style/Theme.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace korvane::HistoryWindowRules {

QString subtitle(int64_t sessionFreed, const QList<HistoryEntry>& history);

struct Group {
    QString label, symbol;
    Token hue;                             // the group's colour …
    std::optional<CategoryHue> category;  // … or a category hue where no theme token fits
    int64_t size = 0;
};
// Only the groups above zero, in table order. `inTrash` asks the file system.
QList<Group> breakdown(const QList<HistoryEntry>& history,
                       std::function<bool(const HistoryEntry&)> inTrash = {},
                       std::function<bool(const QString&)> exists = {});
int64_t ownShare(const QList<HistoryEntry>& history, std::function<bool(const HistoryEntry&)> inTrash = {});
// The Trash paths of the entries that may lie in the Trash (HistoryEntry::
// mayBeInTrash) at which something exists now: the disk is asked once per
// such entry, and the breakdown, the card and the rows read the answer.
// `exists` asks the file system (no link followed) when not given.
QSet<QString> presentInTrash(const QList<HistoryEntry>& history, std::function<bool(const QString&)> exists = {});

struct CardLines {
    QString symbol, title, text;
    bool measuring = false;
    bool openButton = false;
};
CardLines trashCard(bool unreadable, const std::optional<TrashSize>& measured, int64_t ownShare);

struct Folding {
    QHash<QUuid, QDateTime> emptiedAt;  // entry id → when its Trash item was deleted for good
    QSet<QUuid> hidden;                 // "emptied" entries folded into those
};
Folding emptied(const QList<HistoryEntry>& history);

struct Day {
    QDate day;
    QList<HistoryEntry> entries;  // newest first
};
QList<Day> days(const QList<HistoryEntry>& history, const QSet<QUuid>& hidden);

// `inTrash`: isInTrash() already asked (asked here when absent).
QString detail(const HistoryEntry& entry, const std::optional<QDateTime>& emptiedAt, const QString& home,
               std::optional<bool> inTrash = std::nullopt);
QString emptyListText(int64_t totalFreed);

}  // namespace korvane::HistoryWindowRules
