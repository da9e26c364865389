#pragma once
// The calls the results widgets make into the application state that the
// cleaning area provides (collect, put back, delete for good, keep rules,
// suggestion lookup, …). Each is a plain function object so the widgets
// build and test with fakes; `defaults(state)` fills in what AppState
// offers today and leaves the rest as harmless no-ops until it is wired.
// perform() is the one executor of the item actions (views/ItemActionList.h).
#include "model/cleanup/CleanupVocabulary.h"
#include "model/cleanup/Suggestion.h"
#include "model/cleanup/UserRule.h"
#include "model/state/StateTypes.h"
#include "model/trash/HistoryEntry.h"
#include "model/trash/TrashItem.h"
#include "views/ItemActionList.h"

#include <QColor>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class AppState;
class FileNode;

struct ResultsActions {
    // Tree and chart.
    std::function<void(FileNode*)> zoom;
    std::function<void()> goUp;
    std::function<void(FileNode*)> reveal;
    std::function<QColor(FileNode*)> color;          // the node's chart colour
    std::function<bool(FileNode*)> hasOwnSlice;      // the node has a colour of its own in the focus layout
    std::function<void(FileNode*)> showInFileManager;
    // Opens the sheet that keeps a file from growing back.
    std::function<void(FileNode*)> keepSmall;
    // Delete list and removal.
    std::function<void(FileNode*)> collect;
    std::function<void(FileNode*)> uncollect;
    std::function<FileNode*(const QString&)> nodeAtPath;
    std::function<QList<RemovedItem>(FileNode*)> removedItems;
    std::function<bool(const RemovedItem&)> canPutBack;
    std::function<void(const RemovedItem&)> putBackRemoved;
    std::function<void(FileNode*, CleanAction, const QString& title)> requestCleanSingle;
    // Keep rules and suggestions.
    std::function<void(FileNode*, const QString& title)> keep;
    std::function<void(const UserRule&)> removeRule;
    std::function<std::optional<Suggestion>(FileNode*)> suggestion;
    // Trash.
    std::function<void()> measureTrash;
    std::function<void(const TrashItem&)> putBackTrash;
    std::function<void(const QList<TrashItem>&)> deleteForGood;
    std::function<std::optional<HistoryEntry>(const TrashItem&)> shrunkOriginal;
    std::function<QString(const TrashItem&)> putBackTarget;
    std::function<std::optional<HistoryEntry>(const TrashItem&)> origin;
    // History and results.
    std::function<void(const HistoryEntry&)> restore;
    std::function<void(const QList<QUrl>&)> putBackAll;
    // Deletes for good what the given result moved to the Trash; the result
    // is captured by the sheet before it closes.
    std::function<void(const CleanResult&)> deleteCleanupPermanently;
    std::function<void()> refreshVolumes;
    // The full AI explanation of an item (the advisor's explanation view).
    std::function<QWidget*(FileNode*, QWidget* parent)> makeExplainView;

    // Carries out one item action; Explain and Separator are the place's own
    // (nothing happens here). A missing operation does nothing.
    void perform(ItemActionKind kind, FileNode* node) const;

    // What AppState provides now; missing operations do nothing.
    static std::shared_ptr<ResultsActions> defaults(AppState& state);
};

}  // namespace korvane
