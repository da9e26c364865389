#pragma once
// The row of actions on one item: the main removal button (titled by how
// the item would be removed), keep or stop keeping, show in the chart, show
// in the file manager and add to the delete list. Rebuilds itself whenever
// the keep rules, the delete list or the cleaning flag change.
#include "model/cleanup/CleanupVocabulary.h"
#include "views/style/Theme.h"

#include <QWidget>
#include <functional>
#include <memory>

class QHBoxLayout;
class QPushButton;

namespace korvane {

class AppState;
class FileNode;
struct ResultsActions;

class ItemActions : public QWidget {
    Q_OBJECT
public:
    ItemActions(AppState& state, std::shared_ptr<ResultsActions> actions, FileNode* node, QString title,
                CleanAction preferred, Token tint, std::function<void()> done, QWidget* parent = nullptr);

    QPushButton* mainButton() const { return m_main; }
    QPushButton* keepButton() const { return m_keep; }
    QPushButton* collectButton() const { return m_collect; }

private:
    void rebuild();

    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    FileNode* m_node;
    QString m_title;
    CleanAction m_preferred;
    Token m_tint;
    std::function<void()> m_done;
    QPushButton* m_main = nullptr;
    QPushButton* m_keep = nullptr;
    QPushButton* m_collect = nullptr;
    QWidget* m_rows = nullptr;
};

}  // namespace korvane
