#pragma once
// The lower pane of the results screen's right-hand column: the name search
// bar and either the focus folder's contents (with the items moved to the
// Trash from it since launch) or the search hits. Owns no data: it follows
// the application state and calls into it.
//
// Place it under the chart in the results screen:
//     new FileListView(state, ResultsActions::defaults(state), parent)
#include "views/style/RowParts.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

namespace korvane {

class AppState;
class EmptyState;
class FileListModel;
class FileNode;
class Popover;
class RowDelegate;
struct ResultsActions;

class FileListView : public QWidget {
    Q_OBJECT
public:
    FileListView(AppState& state, std::shared_ptr<ResultsActions> actions, QWidget* parent = nullptr);
    explicit FileListView(AppState& state, QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    FileListModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_field; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* clearButton() const { return m_clear; }
    EmptyState* placeholder() const { return m_empty; }
    Popover* openPopover() const;

    // Opens the explanation of a listed node (info button, "What is this?").
    void explain(FileNode* node);
    // Opens the verdict popover of a listed node.
    void openVerdict(FileNode* node);
    // The right-click menu of a file row (or of a search row).
    void fillMenu(QMenu& menu, FileNode* node, bool searchRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void refreshSearchBar();
    void placePlaceholder();
    void clickAt(const QPoint& pos);
    void showMenu(const QPoint& pos);
    QRect globalPart(FileNode* node, int part) const;
    void setPopover(Popover* popover, FileNode* explaining);

    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    QLineEdit* m_field = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_clear = nullptr;
    QListView* m_list = nullptr;
    FileListModel* m_model = nullptr;
    RowDelegate* m_delegate = nullptr;
    EmptyState* m_empty = nullptr;
    QPointer<Popover> m_popover;
    FileNode* m_lastHover = nullptr;
    RowClick m_click;
};

}  // namespace korvane
