#pragma once
// The calls the results widgets make: straight into the cleaning part
// (trash(): collect, clean, put back, restore, delete for good), the
// advisor's keep rules and suggestions, and the few navigation calls of
// AppState (zoom, go up, reveal, colours). Nothing here holds its own
// state; the methods are virtual only so a widget test can watch or stand
// in for one call (tests/views/results/ResultsTestSupport.h).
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
#include <memory>
#include <optional>

namespace korvane {

class AppState;
class FileNode;

class ResultsActions {
public:
    explicit ResultsActions(AppState& state) : m_state(state) {}
    virtual ~ResultsActions() = default;
    ResultsActions(const ResultsActions&) = delete;
    ResultsActions& operator=(const ResultsActions&) = delete;

    // The actions over `state`.
    static std::shared_ptr<ResultsActions> defaults(AppState& state) { return std::make_shared<ResultsActions>(state); }

    // Tree and chart.
    virtual void zoom(FileNode* node);
    virtual void goUp();
    virtual void reveal(FileNode* node);
    // The node's chart colour: a list dot is the colour of its shape in the chart that shows.
    virtual QColor color(FileNode* node);
    // The node has a colour of its own in the focus layout.
    virtual bool hasOwnSlice(FileNode* node);
    virtual void showInFileManager(FileNode* node);
    // Opens the sheet that keeps a file from growing back.
    virtual void keepSmall(FileNode* node);
    // Delete list and removal.
    virtual void collect(FileNode* node);
    virtual void uncollect(FileNode* node);
    virtual FileNode* nodeAtPath(const QString& path);
    virtual QList<RemovedItem> removedItems(FileNode* folder);
    virtual bool canPutBack(const RemovedItem& item);
    virtual void putBackRemoved(const RemovedItem& item);
    virtual void requestCleanSingle(FileNode* node, CleanAction action, const QString& title);
    // Keep rules and suggestions.
    virtual void keep(FileNode* node, const QString& title);
    virtual void removeRule(const UserRule& rule);
    virtual std::optional<Suggestion> suggestion(FileNode* node);
    // Trash.
    virtual void measureTrash();
    virtual void putBackTrash(const TrashItem& item);
    virtual void deleteForGood(const QList<TrashItem>& items);
    virtual std::optional<HistoryEntry> shrunkOriginal(const TrashItem& item);
    virtual QString putBackTarget(const TrashItem& item);
    virtual std::optional<HistoryEntry> origin(const TrashItem& item);
    // History and results.
    virtual void restore(const HistoryEntry& entry);
    virtual void putBackAll(const QList<QUrl>& trashed);
    // Deletes for good what the given result moved to the Trash; the result
    // is captured by the sheet before it closes.
    virtual void deleteCleanupPermanently(const CleanResult& result);
    virtual void refreshVolumes();
    // The full AI explanation of an item (the advisor's explanation view).
    virtual QWidget* makeExplainView(FileNode* node, QWidget* parent);

    // Carries out one item action; Explain and Separator are the place's own
    // (nothing happens here).
    void perform(ItemActionKind kind, FileNode* node);

protected:
    AppState& state() const { return m_state; }

private:
    AppState& m_state;
};

}  // namespace korvane
