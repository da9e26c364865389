#pragma once
// The automation mode's command table: one text from the channel becomes one
// operation of the running application, or a dump of its state into a text
// file. The whole text is compared, case-sensitively and untrimmed; exact
// rows match only their words, prefix rows (ending in one blank) take the
// rest of the text as their argument, and the first row in table order wins.
// Main thread.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace korvane {
class AppState;
struct CleanResult;
}

namespace korvane::automation {

// The row the text selects (0-based, in table order) with its argument, or
// -1 when none does.
int matchRow(const QString& text, QString* argument = nullptr);
// The row's words ("scan ", "tour next").
QString rowText(int row);

// Runs the text against TestMode::app(); nothing without a state object or
// without a matching row.
void perform(const QString& text);
void perform(AppState& state, const QString& text);

// Pieces between separators, empty pieces dropped.
QStringList pieces(const QString& text, QChar separator);
// The clean result "fake-result " shows.
CleanResult fakeResult(const QString& argument);
// The one line of "korvane-state.txt".
QString stateLine(const AppState& state);

}  // namespace korvane::automation
