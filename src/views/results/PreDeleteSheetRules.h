#pragma once
// What the pre-delete review says about a clean waiting for the person's
// OK, decided without a window: one line per item (title, size, how it is
// removed, any warning of the second look), the heading, the total and
// whether the clean may go ahead yet.
#include "model/cleanup/CleanupVocabulary.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

struct PendingClean;

namespace PreDeleteSheetRules {

// How an item is removed, in words ("Move to Trash", "Clear cache", …).
QString actionText(CleanAction action);

struct Row {
    QString title;   // the request's title, else the item's name
    QString size;    // formatted; empty when the item is gone
    QString action;  // actionText of the item's action
    Risk risk = Risk::Ok;
    QStringList warnings;  // only for a risk above Ok
};
QList<Row> rows(const PendingClean& pending);

// "Clean up “name”?" for one item, "Clean up N items?" for more.
QString heading(const PendingClean& pending);
// "<size> in all." and, when something goes to the Trash, that it can be put back.
QString summary(const PendingClean& pending);
// Shown while the second look runs.
QString checkingText();
// The go-ahead needs a finished check and something to clean.
bool canConfirm(const PendingClean& pending);
QString confirmToolTip(const PendingClean& pending);

}  // namespace PreDeleteSheetRules
}  // namespace korvane
