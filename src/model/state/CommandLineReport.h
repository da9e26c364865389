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
// The one escaping of every field the report prints, so that a file name
// cannot forge a line: backslash, newline, carriage return, tab and NUL as
// \\ \n \r \t \0, other control characters and line or paragraph
// separators as \u{hex}; inside quotes a double quote as \".
QString escaped(const QString& text, bool inQuotes = false);
// ["a", "b \"c\""]: each element quoted and escaped; "[]" when empty.
QString quotedList(const QStringList& items);

// "AI ERROR: …" (with an error), "SUMMARY: …", then one line per suggestion.
QStringList reportLines(const std::optional<QString>& error, const std::optional<QString>& summary,
                        const QList<Suggestion>& suggestions, const QSet<QUuid>& selected,
                        const std::function<CleanAction(const Suggestion&)>& effectiveAction, const QString& home);
// "CLEANED: freed …, trashed […], errors […]", and when entries were left
// out of the command-line clean: ", left out […] (…why…)".
QString cleanedLine(const CleanResult& result, const QStringList& leftOut = {});
// Whether the command-line clean leaves an entry of this action out: emptying
// the Trash and administrator moves happen only after a review in the window.
bool leftOutOfCommandLineClean(CleanAction action);
// "TREE NOW: …, suggestions left N".
QString treeLine(int64_t rootSize, int suggestionsLeft);

}  // namespace korvane::CommandLineReport
