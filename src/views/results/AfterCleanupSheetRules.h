#pragma once
// What the after-cleanup sheet shows for a result, as plain functions.
#include "model/state/StateTypes.h"
#include "model/trash/HistoryEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace korvane::AfterCleanupSheetRules {

bool success(const CleanResult& r);  // no errors: green check, else orange mark
// The sentence under the freed amount (freed ≥ 1 byte).
QString amountLine(const CleanResult& r);
// "… freed with Korvane so far" when earlier cleanups exist.
std::optional<QString> totalLine(int64_t totalFreed, const CleanResult& r);
bool showsFreeSpace(const CleanResult& r, bool cloudScan);
bool nothingCleaned(const CleanResult& r);  // "Nothing needed cleaning."
QStringList shownErrors(const CleanResult& r);  // the first five, each "• sentence"
bool asksIfUseful(const CleanResult& r, bool mayAsk);
bool offersUndo(const CleanResult& r);
QString compareLabel(int count);

using Exists = std::function<bool(const QString& path)>;
// History entries of files this result shrank that can be compared.
QList<HistoryEntry> shrunkPairs(const CleanResult& r, const QList<HistoryEntry>& history, Exists exists = {});

}  // namespace korvane::AfterCleanupSheetRules
