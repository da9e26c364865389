#pragma once
// A cleaning run held as data: the steps it will take, each naming its node
// by the exact bytes of its path and the identity the scan recorded
// (device, inode), the action, and the effect the step declares on the tree
// once it is done. The review confirms a plan, the run carries out its
// steps one after the other (applying each step's effect through
// AppState::apply), each success is written to the history from its step,
// and the removed item it leaves is what putting back undoes (the step's
// Remove effect is undone by a Return). In memory only: the history file
// keeps its own format.
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/CleanupVocabulary.h"
#include "model/cleanup/PendingClean.h"
#include "model/scan/FileNode.h"
#include "model/state/TreeEffect.h"
#include "model/trash/HistoryEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace korvane {

struct CleanStep {
    FileNode* node = nullptr;
    QByteArray pathBytes;   // the node's path as exact bytes, as planned
    FileIdentity identity;  // what the scan saw there (device, inode)
    CleanAction action = CleanAction::Trash;
    QString title;
    bool childOfEmptied = false;  // one child of an emptied folder, said as one of many
    TreeEffect::Kind effect = TreeEffect::Kind::Remove;

    static CleanStep of(FileNode* node, CleanAction action, QString title = {}, bool childOfEmptied = false)
    {
        CleanStep s;
        s.node = node;
        s.pathBytes = node->pathBytes();
        s.identity = node->identity();
        s.action = action;
        s.title = std::move(title);
        s.childOfEmptied = childOfEmptied;
        s.effect = effectOf(action);
        return s;
    }
    // What an action does to its node in the tree: a move or removal takes
    // it out; emptying leaves the folder with nothing in it; a tool's own
    // clean command changes the folder in ways only a rescan tells
    // (Replace; when the folder is gone afterwards, it is taken out).
    static TreeEffect::Kind effectOf(CleanAction action)
    {
        switch (action) {
        case CleanAction::Trash:
        case CleanAction::AdminTrash:
            return TreeEffect::Kind::Remove;
        case CleanAction::TrashContents:
        case CleanAction::EmptyTrash:
            return TreeEffect::Kind::Empty;
        case CleanAction::None:
            return TreeEffect::Kind::None;
        default:
            return TreeEffect::Kind::Replace;
        }
    }
    // The item the cleaner acts on: its exact bytes and recorded identity,
    // never a decoded name, never another file that took its place.
    Cleaner::CleanTarget target() const { return {pathBytes, {identity.device, identity.inode}}; }
    // The step as it happened when a tool's own clean fell back to the Trash
    // (the tool isn't installed): the folder itself moved there, or, emptied
    // through the Trash, what it held. Recorded and put back as that move.
    CleanStep movedToTrash() const
    {
        CleanStep s = *this;
        s.action = action == CleanAction::Homebrew ? CleanAction::TrashContents : CleanAction::Trash;
        s.effect = effectOf(s.action);
        return s;
    }
    // The kind of history entry a success of this step writes.
    HistoryEntry::Kind recordKind() const
    {
        switch (action) {
        case CleanAction::Trash:
        case CleanAction::AdminTrash:
        case CleanAction::TrashContents:
            return HistoryEntry::Kind::Trashed;
        case CleanAction::EmptyTrash:
            return HistoryEntry::Kind::Emptied;
        default:
            return HistoryEntry::Kind::Cleaned;
        }
    }
};

struct CleanPlan {
    CleanOrigin origin = CleanOrigin::Single;
    QList<CleanStep> steps;

    // The plan a review confirms: one step per job, in the review's order.
    static CleanPlan ofReview(const PendingClean& pending)
    {
        CleanPlan plan;
        plan.origin = pending.origin;
        for (const CleanJob& job : pending.jobs) {
            if (job.node)
                plan.steps.append(CleanStep::of(job.node, job.action, job.title));
        }
        return plan;
    }
};

}  // namespace korvane
