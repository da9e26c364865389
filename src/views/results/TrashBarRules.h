#pragma once
// The Trash bar's texts, as plain functions tested without a window.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/trash/TrashItem.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace korvane::TrashBarRules {

QString emptyText(bool unreadable);
// "3 items · 1.2 MB"
QString summary(const QList<TrashItem>& items);
// The status beside the progress line, or nothing when neither runs.
std::optional<QString> status(bool cleaning, const QString& cleanStatus, bool checking);
QString reviewLabel(bool cleaning, const QString& cleanStatus);
// "+N more" beyond the first four chips, or nothing.
std::optional<QString> more(int count);
inline constexpr int kChips = 4;
// "+N more" for N chips left out.
QString moreText(int hidden);
// How many of the first chips (their widths, `gap` apart) show whole in
// `width` beside the "+N more" pill for the rest of `total` items, whose
// width for N left out `pillWidth` gives. The pill always has its room.
int chipsThatFit(const QList<int>& chipWidths, int total, int width, int gap,
                 const std::function<int(int hidden)>& pillWidth);
// The chip's help text: the check's note, else when it went to the Trash.
QString chipTooltip(const TrashItem& item, const std::optional<std::pair<Risk, QString>>& check);

}  // namespace korvane::TrashBarRules
