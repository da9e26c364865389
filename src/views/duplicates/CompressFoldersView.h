#pragma once
// The Shrink panel's Folders tab: old folders that would get smaller with
// the file system's transparent, lossless compression, ticked by the person
// (the ticks live in the state) and compressed as one job after a
// confirmation. Rows are made as they scroll in. Off btrfs the tab says
// plainly that compression isn't available. Main thread.
#include <QList>
#include <QUuid>
#include <QWidget>
#include <memory>

class QCheckBox;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class AppState;
class FileNode;
class EmptyState;
class Label;
class LazyRows;
class SelectAllToggle;
struct CompressFolder;

class CompressRow : public QWidget {
    Q_OBJECT
public:
    CompressRow(AppState& state, const CompressFolder& item, QWidget* parent = nullptr);
    QCheckBox* tick() const { return m_tick; }
    QPushButton* keepButton() const { return m_keep; }
    QString changedLine() const;
    QString parentLine() const;
    void refreshTick();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppState& m_state;
    QWidget* m_tint = nullptr;
    QUuid m_id;
    FileNode* m_node;
    QCheckBox* m_tick = nullptr;
    QPushButton* m_keep = nullptr;
    Label* m_changed = nullptr;
    Label* m_parent = nullptr;
};

class CompressFoldersView : public QWidget {
    Q_OBJECT
public:
    explicit CompressFoldersView(AppState& state, QWidget* parent = nullptr);
    ~CompressFoldersView() override;

    QString summary() const;
    QString listText() const;  // the sentence in an empty list, else ""
    bool searchingLineShown() const;
    bool summaryShown() const;  // the count and saving above the list
    QPushButton* button() const { return m_button; }
    QWidget* footer() const { return m_footer; }
    int rowCount() const;  // rows made so far
    CompressRow* row(const QUuid& id) const;
    int rowConstructions() const;
    int rowUpdates() const;
    QMessageBox* openAlert();

    static constexpr int kMinRowHeight = 56;

private:
    void rebuild();
    void rebuildList();
    void rebuildFooter();
    void makeRowList();

    AppState& m_state;
    QWidget* m_searching = nullptr;
    Label* m_summary = nullptr;
    QWidget* m_footerLine = nullptr;
    SelectAllToggle* m_selectAll = nullptr;
    QWidget* m_listHost = nullptr;
    EmptyState* m_listText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rowsColumn = nullptr;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerColumn = nullptr;
    QPushButton* m_button = nullptr;
    QList<CompressFolder> m_items;  // what the rows show, in order
    std::unique_ptr<LazyRows> m_rows;
    bool m_canCompress = true;
    const FileNode* m_checkedRoot = nullptr;
};

}  // namespace korvane
