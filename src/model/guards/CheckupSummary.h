#pragma once
// What the last background check-up found, as it left it in
// "last-checkup.json" in the application's data folder. The check-up writes
// that file (as a whole: a write cut short leaves the previous one); the
// start screen reads it to offer a review. Until a check-up has written one
// there is none, and reading answers nothing.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane::Checkup {

struct Summary {
    QDateTime date;         // when the check-up ran
    int64_t freeable = 0;   // bytes it found to clean up
    int64_t available = 0;  // free bytes of the volume it measured
    int64_t total = 0;      // size of that volume
    QStringList top;        // short names of the main findings, in the order written

    bool operator==(const Summary&) const = default;
};

// The summary file's path; asking creates the data folder when it is
// missing (a failure to create is left to the reader or writer).
QString summaryPath();

// Decodes the file's JSON: an object with "date" (ISO 8601 text), the whole
// numbers "freeable", "available" and "total", and "top" (an array of
// texts). Nothing when any key is missing or of another kind.
std::optional<Summary> decodeSummary(const QByteArray& json);

// Reads and decodes the file; nothing, silently, when it is missing,
// unreadable or does not decode.
std::optional<Summary> readSummary();

// The file's JSON, compact, the date in ISO 8601 (UTC, whole seconds).
QByteArray encodeSummary(const Summary& summary);
// Replaces the file; false when it could not be written.
bool writeSummary(const Summary& summary);
// Deletes the file; a failure (no such file) is ignored.
void dismissSummary();

}  // namespace korvane::Checkup
