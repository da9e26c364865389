#pragma once
// The lines a command-line report run ("--scan PATH --print-report", with
// "--clean" optionally) writes to standard output: what the Clean Up list
// holds, then, after the clean run, what was freed and what is left. Plain
// text builders, tested without a scan.
#include "model/cleanup/Suggestion.h"
#include "model/state/StateTypes.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

namespace korvane::CommandLineReport {

// "~" for the home folder, "~/…" inside it, otherwise the path unchanged.
QString homeRelative(const QString& path, const QString& home);
// ["a", "b \"c\""]: each element quoted, quotes, backslashes and control
// characters escaped; "[]" when empty.
QString quotedList(const QStringList& items);

// "AI ERROR: …" (with an error), "SUMMARY: …", then one line per suggestion.
QStringList reportLines(const std::optional<QString>& error, const std::optional<QString>& summary,
                        const QList<Suggestion>& suggestions, const QSet<QUuid>& selected,
                        const std::function<CleanAction(const Suggestion&)>& effectiveAction, const QString& home);
// "CLEANED: freed …, trashed […], errors […]".
QString cleanedLine(const CleanResult& result);
// "TREE NOW: …, suggestions left N".
QString treeLine(int64_t rootSize, int suggestionsLeft);

}  // namespace korvane::CommandLineReport
