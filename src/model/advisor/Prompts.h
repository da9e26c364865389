#pragma once
// The texts and schemas of the two main AI requests: the explanation of one
// item and the cleanup advisor's batch of candidates, plus clean(), the one
// sanitiser every name, path and application name passes through before it
// reaches any prompt (also prompts built elsewhere).
//
// Builders read the tree: hold the tree's lock shared while calling them
// from a background thread. Lines are joined with "\n", no trailing newline.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/scan/FileNode.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace korvane {
struct Candidate;
}

namespace korvane::Prompts {

// Control and format characters become spaces, "<" and ">" become "‹" and
// "›" (a name can never open or close a tag), and past 140 characters the
// text keeps its first 90, "…" and its last 40.
QString clean(const QString& text);

// Every cleanup action the AI may be offered: all but "admin_trash".
const QStringList& actionEnum();
const QJsonObject& explainSchema();
const QJsonObject& cleanupSchema();
// An answer that is one list: {"items": [item, …]}, nothing else.
QJsonObject itemsSchema(const QJsonObject& item);

// Sentences other areas know about a path (the Mail account it belongs to,
// a cloud provider's own sync data); each becomes a "Note: " line.
struct ExplainNotes {
    std::optional<QString> mail;
    std::optional<QString> cloud;
};
QString explainPrompt(const FileNode* node, const ExplainNotes& notes = {});

// The catalogue rule that matched a candidate, as the prompt shows it.
struct RuleHint {
    QString title;
    Verdict verdict = Verdict::Caution;
    CleanAction action = CleanAction::None;
};
// One row of the advisor's batch.
struct PromptCandidate {
    const FileNode* node = nullptr;
    QString path;  // absolute
    std::optional<RuleHint> rule;
};
// `lastWorkedOn(project)` gives the newest modification time of a project
// folder (the parent of a node_modules folder), in seconds since 1970; the
// cleanup area supplies it. Without it, rows carry no project field.
QString cleanupPrompt(const QString& target, const QList<PromptCandidate>& candidates, const QStringList& running,
                      const QString& settled, const std::function<double(const FileNode*)>& lastWorkedOn);
// The same for the candidate finder's own candidates (rule hints from the
// catalogue, project dates from NodeModules::lastWorked).
QString cleanupPrompt(const QString& target, const std::vector<Candidate>& candidates, const QStringList& running,
                      const QString& settled);

}  // namespace korvane::Prompts
