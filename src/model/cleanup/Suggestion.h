#pragma once
// One proposed cleanup of one tree node. Identified by `id` (a new UUID for
// every suggestion made, adjusted copies included). Holds its node strongly:
// the node pointer together with its tree's handle.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/scan/ScanTree.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace korvane {

class RunningApps;

struct Suggestion {
    enum class Source { Rule, Ai, User, Addon };

    QUuid id;
    FileNode* node = nullptr;
    TreeHandle tree;  // keeps `node` readable
    Verdict verdict = Verdict::Caution;
    QString title;
    QString reason;
    CleanAction action = CleanAction::None;
    QString expertCommand;
    Source source = Source::Rule;
    std::optional<QString> addonID;

    // What cleaning really does: the action itself unless `none`; then
    // trashContents for an emptiable folder, trash where nothing refuses the
    // place, else none.
    CleanAction effectiveAction() const;
    // Not `keep` and an effective action other than `none`.
    bool canClean() const;
    // A more careful copy (new id, `caution`, a quit sentence appended) when
    // a safe Trash suggestion's folder belongs to an open application;
    // otherwise the suggestion unchanged.
    Suggestion adjusted(const RunningApps& running) const;
};

}  // namespace korvane
