#pragma once
// The leftover check: folders in the home folder whose names hint at a
// throwaway (test, tmp, backup, "project2", …) are picked by name, size and
// depth, the AI is asked which of them really look forgotten, and the ones
// it confirms join the big-and-old list (or give their reason to an entry
// already there).
//
// Threads: candidates() runs on a background thread and holds the tree's
// lock shared while it walks; prompt() reads nodes (hold the lock shared or
// call it where no one changes the tree). LeftoverCheck::start runs on the
// main thread and reports there. The outcome reaches the application through
// the insights area's state part, which merges it into its list.
#include "model/insights/BigItem.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {
class AIBackend;
}

namespace korvane::LeftoverFinder {

inline constexpr int64_t kMinSize = 50'000'000;
inline constexpr int kMaxCandidates = 80;
inline constexpr int kMaxDepth = 4;  // levels below the home folder

struct Candidate {
    FileNode* node = nullptr;
    QString path;  // as the walk gave it
};

// The AI's judgement of one candidate; `id` is its row number in the prompt.
struct Verdict {
    int id = 0;
    bool leftover = false;
    QString reason;
};

struct Report {
    QList<Verdict> items;
    // Nothing when the bytes are no JSON object with an "items" list whose
    // entries all carry an integer id, a boolean leftover and a text reason.
    static std::optional<Report> decode(const QByteArray& bytes);
};

// Case-insensitive; a listed word standing on its own, or trailing digits.
const QRegularExpression& pattern();
const QJsonObject& schema();

// The folders to ask about, in walk order, at most 80.
QList<Candidate> candidates(const FileNode* root, const TreeHandle& tree);
// The user text of the request.
QString prompt(const QList<Candidate>& candidates);
// The system text: the advisor's common opening, an empty line, then the
// check's own instruction. The opening is passed in by the caller (the
// advisor area owns it).
QString system(const QString& advisorPreamble);

// Folds confirmed verdicts into a list: a confirmed folder already listed
// keeps its kind and gains the reason; any other is appended as a leftover.
// Ids outside the candidate list and verdicts with leftover false change
// nothing. The result is sorted by size, largest first (stable). `added`
// (when given) is set to whether an entry was appended, so the caller knows
// to apply the keep rules again.
QList<BigItem> merge(QList<BigItem> items, const QList<Candidate>& candidates, const Report& report,
                     const TreeHandle& tree, const std::function<std::optional<QString>(const QString&)>& cloudName,
                     bool* added = nullptr);

// Makes a backend for one request; null when none is set up.
using BackendFactory = std::function<std::unique_ptr<AIBackend>()>;

struct Outcome {
    QList<Candidate> candidates;
    Report report;
};

// Runs one check: the candidate walk on the thread pool, then (on the main
// thread, in `context`) one request through a backend made by `makeBackend`.
// `onAsking` is called just before the request is sent. `onDone` gets the
// outcome, or nothing when the check ended silently (no candidates, no
// backend, a failed request, an answer that does not decode). `onDone` is
// not called when `context` is gone.
void start(QObject* context, const FileNode* root, TreeHandle tree, BackendFactory makeBackend,
           QString advisorPreamble, std::function<void()> onAsking,
           std::function<void(std::optional<Outcome>)> onDone);

}  // namespace korvane::LeftoverFinder
