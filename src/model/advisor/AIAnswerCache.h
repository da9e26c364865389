#pragma once
// The advisor's remembered answers, one per item path, in
// $XDG_DATA_HOME/Korvane/ai-answers.json, so a rescan shows earlier verdicts
// at once and asks the AI only about new or clearly changed items. Answers
// leave the file 14 days after they were given (at the next save), and the
// whole file goes when the AI connection or a model choice changes.
//
// Main thread only: one advisor run at a time reads, merges and saves. Other
// Korvane processes may save at the same time: each save re-reads the file
// under a lock beside it and keeps every answer found there (the newer one
// for the same item).
#include "model/cleanup/CleanupVocabulary.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane::AIAnswerCache {

struct Answer {
    Verdict verdict = Verdict::Caution;
    QString title;
    QString reason;
    CleanAction action = CleanAction::None;  // never adminTrash: read as none
    QString expert;
    int64_t size = 0;  // the item's bytes when the answer was given
    QDateTime date;    // when it was given (UTC, whole seconds)
    bool operator==(const Answer&) const = default;
};

struct Store {
    QHash<QString, Answer> answers;  // by absolute item path
    std::optional<QString> summary;
};

// Where the file lives (its folder is created on every call).
QString filePath();
// A missing, unreadable or damaged file (even one bad entry) reads as empty.
Store load();
// Merges with what the file holds now, drops answers 14 days old or older,
// then replaces the file atomically.
// Failures are silent and leave the old file as it was.
void save(const Store& store, const QDateTime& now = QDateTime::currentDateTimeUtc());
// Deletes the file; a missing file is fine.
void clear();

constexpr int64_t kMaxAgeSeconds = 1209600;  // 14 days
// The largest answer file read back; a bigger one reads as no answers.
constexpr qint64 kMaxCacheFileBytes = 16ll * 1024 * 1024;

// Whether a stored answer still speaks for an item of `currentSize` bytes:
// younger than 14 days (a future date counts as fresh) and the size moved by
// less than 100,000,000 bytes or by less than a quarter of the stored size.
bool applies(const Answer& answer, int64_t currentSize, const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace korvane::AIAnswerCache
